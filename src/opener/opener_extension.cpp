#include "opener/opener_extension.h"

namespace kestrova::opener {

shell::Extension opener_extension(std::string launcher) {
  return shell::Extension{
      .name = std::string(OpenerExtensionName),
      .page_script = {},
      .on_build = [launcher = std::move(launcher)](shell::AppHandle& app) {
        app.manage(std::make_shared<ExternalOpener>(launcher));
      },
  };
}

}  // namespace kestrova::opener
