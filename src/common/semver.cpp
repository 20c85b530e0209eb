/*
 * Parses semantic-version text by peeling from the right: build metadata after '+' is checked and
 * dropped, then the pre-release after '-' is split into identifiers, and what is left must be
 * exactly three numeric fields. compare_semver orders parsed values by core numbers, then by
 * pre-release identifiers, and text() rebuilds the string without build metadata.
 */
#include "common/semver.hpp"

#include <charconv>

#include "common/text.hpp"

namespace velmo::common {
namespace {

// False on empty, so an empty field such as the middle of "1..2" fails every check built on it.
bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool identifier_chars(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    if (!ok) return false;
  }
  return true;
}

// A numeric field: digits, no leading zero unless it is "0", fits 64 bits.
bool parse_number(std::string_view s, uint64_t& out) {
  // A leading zero is refused ("01" fails, "0" passes), and from_chars reports overflow for a
  // field above 2^64-1, which fails too.
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return false;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && ptr == s.data() + s.size();
}

// Always yields at least one part: "" gives {""} and "a." gives {"a", ""}, so empty identifiers
// reach the caller's checks.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t dot = s.find('.', start);
    parts.push_back(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

}  // namespace

std::string SemVer::text() const {
  std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  for (size_t i = 0; i < pre.size(); ++i) out.append(i == 0 ? "-" : ".").append(pre[i]);
  return out;
}

std::expected<SemVer, std::string> parse_semver(std::string_view text) {
  auto fail = [&] { return std::unexpected(format_template("Versión no válida: {}", {std::string(text)})); };
  std::string_view s = text;
  if (!s.empty() && s[0] == 'v') s.remove_prefix(1);
  // '+' is handled first, so a '-' inside build metadata ("1.0.0+a-b") is never taken as a
  // pre-release.
  if (size_t plus = s.find('+'); plus != std::string_view::npos) {
    for (auto id : split_dots(s.substr(plus + 1)))
      if (!identifier_chars(id)) return fail();
    s = s.substr(0, plus);
  }
  SemVer v;
  if (size_t dash = s.find('-'); dash != std::string_view::npos) {
    for (auto id : split_dots(s.substr(dash + 1))) {
      // A numeric pre-release identifier with a leading zero, such as the "01" of "rc.01", is
      // refused.
      if (!identifier_chars(id) || (all_digits(id) && id.size() > 1 && id[0] == '0')) return fail();
      v.pre.emplace_back(id);
    }
    s = s.substr(0, dash);
  }
  auto core = split_dots(s);
  if (core.size() != 3 || !parse_number(core[0], v.major) || !parse_number(core[1], v.minor) ||
      !parse_number(core[2], v.patch))
    return fail();
  return v;
}

int compare_semver(const SemVer& a, const SemVer& b) {
  auto cmp = [](uint64_t x, uint64_t y) { return x < y ? -1 : (x > y ? 1 : 0); };
  if (int c = cmp(a.major, b.major)) return c;
  if (int c = cmp(a.minor, b.minor)) return c;
  if (int c = cmp(a.patch, b.patch)) return c;
  // A release ranks above any of its pre-releases.
  if (a.pre.empty() || b.pre.empty()) return a.pre.empty() == b.pre.empty() ? 0 : (a.pre.empty() ? 1 : -1);
  for (size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i) {
    const std::string& x = a.pre[i];
    const std::string& y = b.pre[i];
    bool xn = all_digits(x), yn = all_digits(y);
    if (xn && yn) {
      // Numeric identifiers compare by value; without leading zeros, longer means larger.
      if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
      if (int c = x.compare(y)) return c < 0 ? -1 : 1;
    } else if (xn != yn) {
      // A numeric identifier ranks below an alphanumeric one, so "1" < "alpha".
      return xn ? -1 : 1;
    } else if (int c = x.compare(y)) {
      return c < 0 ? -1 : 1;
    }
  }
  // All shared identifiers are equal, so the longer list wins: 1.0.0-rc < 1.0.0-rc.1.
  return cmp(a.pre.size(), b.pre.size());
}

}  // namespace velmo::common
