#import <Foundation/Foundation.h>
#include <dispatch/dispatch.h>

#include "shell/platform.h"

namespace kestrova::shell {

void on_main_thread(std::function<void()> task) {
  if ([NSThread isMainThread]) return task();
  dispatch_async(dispatch_get_main_queue(), ^{
    task();
  });
}

}  // namespace kestrova::shell
