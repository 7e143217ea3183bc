#include "shell/web_view/key_routing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace kestrova::shell {
namespace {

using Route = OfferedKeys::Route;

OfferedKeys::Press press(std::uint32_t time, std::uint32_t keyval = 'k', std::uint32_t state = 4) {
  return {time, 45, keyval, state};
}

TEST(OfferedKeys, TellsAPressComingBackFromThePageFromANewOne) {
  const struct {
    const char* what;
    std::vector<std::pair<OfferedKeys::Press, Route>> steps;
  } cases[] = {
      {"a press the page leaves comes back once",
       {{press(1), Route::to_page_first}, {press(1), Route::back_from_page}, {press(1), Route::to_page_first}}},
      {"presses the page handled never come back, and are passed over",
       {{press(1), Route::to_page_first},
        {press(2), Route::to_page_first},
        {press(3), Route::to_page_first},
        {press(3), Route::back_from_page},
        {press(1), Route::to_page_first},
        {press(2), Route::to_page_first}}},
      {"the same key at another time, or with other modifiers, is another press",
       {{press(1), Route::to_page_first},
        {press(2), Route::to_page_first},
        {press(1, 'k', 5), Route::to_page_first},
        {press(1, 'j'), Route::to_page_first},
        {press(1), Route::back_from_page}}},
  };
  for (const auto& c : cases) {
    OfferedKeys keys;
    int index = 0;
    for (const auto& [p, route] : c.steps) EXPECT_EQ(keys.offer(p), route) << c.what << ", step " << index++;
  }
}

TEST(OfferedKeys, RemembersOnlyTheLatestPresses) {
  OfferedKeys keys;
  for (std::uint32_t time = 0; time <= OfferedKeys::Remembered; ++time) keys.offer(press(time));
  EXPECT_EQ(keys.offer(press(0)), Route::to_page_first) << "the oldest is forgotten";
  EXPECT_EQ(keys.offer(press(2)), Route::back_from_page);
}

}  // namespace
}  // namespace kestrova::shell
