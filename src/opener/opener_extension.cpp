#include "opener/opener_extension.h"

#include "opener/external_opener.h"

namespace kestrova::opener {

shell::Extension opener_extension() {
  return shell::Extension{
      .name = std::string(OpenerExtensionName),
      .page_script = {},
      .on_build = [](shell::AppHandle& app) { app.manage(std::make_shared<ExternalOpener>()); },
  };
}

}  // namespace kestrova::opener
