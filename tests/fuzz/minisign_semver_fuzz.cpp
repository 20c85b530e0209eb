// The update's public key, signature and version texts as any bytes: each reader gives a value
// or a refusal; an accepted version compares equal to itself and keeps order both ways.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/semver.hpp"
#include "updater/minisign.hpp"

using namespace velmo::updater;
using velmo::common::compare_semver;
using velmo::common::parse_semver;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto key = parse_public_key(text);
  const auto signature = parse_signature(text);
  if (key && signature) (void)verify_bytes(*key, *signature, text);

  const auto version = parse_semver(text);
  if (version) {
    if (compare_semver(*version, *version) != 0) std::abort();
    const auto other = parse_semver("1.2.3-rc.1");
    if (!other) std::abort();
    const int forward = compare_semver(*version, *other);
    const int backward = compare_semver(*other, *version);
    if ((forward < 0) != (backward > 0) || (forward == 0) != (backward == 0)) std::abort();
  }
  return 0;
}
