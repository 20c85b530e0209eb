#pragma once
// Semantic versions ("1.2.3", "1.2.3-rc.1", "v1.2.3+build"): numeric core, pre-release order,
// build metadata ignored. The application's own version, and the updater's test that a release is
// strictly newer.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::common {

struct SemVer {
  uint64_t major = 0;
  uint64_t minor = 0;
  uint64_t patch = 0;
  // Dot-separated identifiers after '-'; empty for a release.
  std::vector<std::string> pre;

  // "MAJOR.MINOR.PATCH", then "-" and the pre-release identifiers when there are any.
  std::string text() const;
};

// A leading 'v' is accepted; everything else must follow the semantic-versioning grammar.
std::expected<SemVer, std::string> parse_semver(std::string_view text);

// <0, 0, >0 by semantic-version precedence.
int compare_semver(const SemVer& a, const SemVer& b);

}  // namespace velmo::common
