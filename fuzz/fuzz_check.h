// What every fuzz target needs to state its property: a check that stops
// the run with the property's wording, which libFuzzer reports as a crash
// and keeps the input for.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <nlohmann/json.hpp>

namespace kestrova::fuzz {

[[noreturn]] inline void property_failed(const char* property) {
  std::fprintf(stderr, "property failed: %s\n", property);
  std::abort();
}

inline void require(bool holds, const char* property) {
  if (!holds) property_failed(property);
}

// Levels of arrays and objects in `value`, counted without recursion so
// that the count itself survives any depth.
inline std::size_t json_depth(const nlohmann::json& value) {
  std::size_t deepest = 0;
  std::vector<std::pair<const nlohmann::json*, std::size_t>> pending{{&value, 0}};
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    if (!node->is_structured()) continue;
    deepest = std::max(deepest, depth + 1);
    for (const auto& child : *node) pending.emplace_back(&child, depth + 1);
  }
  return deepest;
}

}  // namespace kestrova::fuzz
