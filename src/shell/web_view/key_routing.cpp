#include "shell/web_view/key_routing.h"

#include <algorithm>

namespace kestrova::shell {

OfferedKeys::Route OfferedKeys::offer(const Press& press) {
  const auto returned = std::find(offered_.begin(), offered_.end(), press);
  if (returned == offered_.end()) {
    offered_.push_back(press);
    if (offered_.size() > Remembered) offered_.pop_front();
    return Route::to_page_first;
  }
  // Earlier presses still waiting will not come back now.
  offered_.erase(offered_.begin(), returned + 1);
  return Route::back_from_page;
}

}  // namespace kestrova::shell
