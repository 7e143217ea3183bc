#import <Foundation/Foundation.h>
#include <dispatch/dispatch.h>

#include <memory>

#include "shell/platform.h"

namespace kestrova::shell {
namespace {

class RunLoopTimer final : public Timer {
 public:
  explicit RunLoopTimer(NSTimer* timer) : timer_(timer) {}
  ~RunLoopTimer() override { [timer_ invalidate]; }
  RunLoopTimer(const RunLoopTimer&) = delete;
  RunLoopTimer& operator=(const RunLoopTimer&) = delete;

 private:
  NSTimer* timer_;
};

}  // namespace

void on_main_thread(std::function<void()> task) {
  if ([NSThread isMainThread]) return task();
  dispatch_async(dispatch_get_main_queue(), ^{
    task();
  });
}

std::unique_ptr<Timer> start_timer(std::chrono::milliseconds delay, std::function<void()> task) {
  // The block holds the task, not the Timer, which the task may drop.
  auto held = std::make_shared<std::function<void()>>(std::move(task));
  NSTimer* timer = [NSTimer timerWithTimeInterval:static_cast<NSTimeInterval>(delay.count()) / 1000
                                          repeats:NO
                                            block:^(NSTimer*) {
                                              const auto run = std::move(*held);
                                              run();
                                            }];
  // In every mode, so that it also fires while a menu or a sheet is open.
  [[NSRunLoop mainRunLoop] addTimer:timer forMode:NSRunLoopCommonModes];
  return std::make_unique<RunLoopTimer>(timer);
}

}  // namespace kestrova::shell
