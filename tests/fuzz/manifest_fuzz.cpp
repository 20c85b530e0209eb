// The update endpoint's answer, read before anything is verified: any bytes give a manifest or
// its refusal, and an accepted one goes through the release choice and the offer's JSON.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "updater/manifest.hpp"
#include "updater/updater.hpp"

using namespace velmo::updater;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const auto manifest = parse_manifest(body);
  if (!manifest) return 0;
  for (const std::string_view current : {"0.0.1", "0.5.4"}) {
    const auto release = select_release(*manifest, current, "linux-x86_64");
    if (!release || !*release) continue;
    const auto& r = **release;
    (void)update_offer_json(UpdateOffer{1, std::string(current), r.version, r.date, r.notes, r.raw});
  }
  return 0;
}
