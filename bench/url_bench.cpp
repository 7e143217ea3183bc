// Throughput of the URL parser on the links the shell sees: portal pages,
// links with queries and fragments, mailto:/tel:, international and IPv6
// hosts, and relative references against a portal page.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/url.h"

namespace {

using kestrova::core::parse_url;
using kestrova::core::Url;

// Its path, query and missing fragment matter to kRelative: "edit" replaces only the last segment
// (/patients/42/edit), while "?tab=new" keeps the whole path.
constexpr std::string_view kBase = "https://portal.kestrova.health/patients/42/notes?tab=all";

// Adjacent literals with no comma between them form one entry, as in the authorize link. The
// bücher host is split for another reason: a hex escape takes every hex digit after it, so the "c"
// of "cher" would be read as part of \xBC. In münchen the next letter is "n", so no split is
// needed.
const std::vector<std::string_view> kAbsolute = {
    "https://portal.kestrova.health/",
    "https://portal.kestrova.health/patients/42/notes",
    "https://portal.kestrova.health/appointments?from=2024-05-01&to=2024-05-31&view=week",
    "https://portal.kestrova.health/messages/inbox#message-1187",
    "https://portal.kestrova.health/results/lab/2024/05/17/CBC.pdf?download=1",
    "https://portal.kestrova.health/search?q=blood%20pressure&sort=date#results",
    "https://Portal.Kestrova.Health:443/./help/../faq",
    "http://portal.kestrova.health/login?next=%2Fpatients%2F42",
    "https://login.kestrova.health/oauth2/authorize?client_id=desktop&redirect_uri="
    "kestrova%3A%2F%2Fcallback&response_type=code&scope=openid%20profile&state=xyz",
    "https://www.nhs.uk/conditions/high-blood-pressure-hypertension/",
    "mailto:care@kestrova.health?subject=Appointment%20question",
    "tel:+44-20-7946-0000",
    "https://b\xC3\xBC" "cher.example/katalog?seite=2",
    "https://m\xC3\xBCnchen-klinik.de/termine",
    "https://[2001:db8::7]/status",
    "http://[::ffff:192.0.2.10]:8080/metrics",
    "https://192.168.0.1/router",
    "file:///C:/Users/pat/Documents/letter.pdf",
    "data:text/plain;base64,SGVsbG8=",
};

// Each entry drops a different part of the base: "../17/notes" gives /patients/17/notes,
// "#section-3" keeps path and query, and "//cdn..." keeps only the scheme.
const std::vector<std::string_view> kRelative = {
    "edit",
    "../17/notes",
    "/help/contact",
    "?tab=new",
    "#section-3",
    "//cdn.kestrova.health/app/main.js",
    "attachments/scan%201.png",
};

// Counts UTF-8 bytes, not characters, and leaves out kBase, which is parsed once rather than per
// pass.
std::int64_t total_bytes() {
  std::int64_t bytes = 0;
  for (auto input : kAbsolute) bytes += static_cast<std::int64_t>(input.size());
  for (auto input : kRelative) bytes += static_cast<std::int64_t>(input.size());
  return bytes;
}

void BM_ParseMix(benchmark::State& state) {
  // Parsed before the loop, so its cost stays out of the timing.
  const Url base = parse_url(kBase).value();
  for (auto _ : state) {
    for (auto input : kAbsolute) {
      auto url = parse_url(input);
      // Keeps the otherwise unused result alive, so the optimiser can't drop the parse being
      // timed.
      benchmark::DoNotOptimize(url);
    }
    for (auto input : kRelative) {
      auto url = parse_url(input, &base);
      benchmark::DoNotOptimize(url);
    }
  }
  // One item is one URL, not one pass: 19 absolute and 7 relative inputs make 26 per iteration.
  // Adding an entry changes the mix, so earlier figures no longer compare.
  const auto items = static_cast<std::int64_t>(kAbsolute.size() + kRelative.size());
  state.SetItemsProcessed(state.iterations() * items);
  state.SetBytesProcessed(state.iterations() * total_bytes());
}
BENCHMARK(BM_ParseMix);

// The common case alone: an ASCII portal URL.
void BM_ParsePortalPage(benchmark::State& state) {
  constexpr std::string_view kInput = "https://portal.kestrova.health/patients/42/notes?tab=all#n7";
  for (auto _ : state) {
    auto url = parse_url(kInput);
    benchmark::DoNotOptimize(url);
  }
  state.SetItemsProcessed(state.iterations());
  // 59 bytes per iteration, the fragment included.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kInput.size()));
}
BENCHMARK(BM_ParsePortalPage);

// International hosts go through ICU.
void BM_ParseIdnHost(benchmark::State& state) {
  constexpr std::string_view kInput = "https://b\xC3\xBC" "cher.example/";
  for (auto _ : state) {
    auto url = parse_url(kInput);
    benchmark::DoNotOptimize(url);
  }
  state.SetItemsProcessed(state.iterations());
  // The ü takes two bytes, so this input counts as 24 bytes for 23 characters.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kInput.size()));
}
BENCHMARK(BM_ParseIdnHost);

// Times serialising alone: the record is parsed once, ahead of the loop. With no input text read
// per iteration, only items are reported, not bytes.
void BM_Href(benchmark::State& state) {
  const Url url = parse_url("https://portal.kestrova.health/patients/42/notes?tab=all#n7").value();
  for (auto _ : state) {
    auto href = url.href();
    benchmark::DoNotOptimize(href);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Href);

}  // namespace
