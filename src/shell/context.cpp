/*
 * Parses the app's own version strictly as three dot-separated decimal numbers.
 */
#include "shell/context.hpp"

#include <charconv>

namespace velmo::shell {

std::expected<SemVer, std::string> parse_plain_semver(std::string_view text) {
  SemVer v;
  uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
  std::string_view rest = text;
  for (int i = 0; i < 3; ++i) {
    auto end = i < 2 ? rest.find('.') : rest.size();
    if (end == std::string_view::npos)
      return std::unexpected("unexpected end of input while parsing version " + std::string(text));
    auto digits = rest.substr(0, end);
    if (digits.empty() || (digits.size() > 1 && digits[0] == '0'))
      return std::unexpected("invalid version number in " + std::string(text));
    // from_chars also reports an error when a part is too large for uint64_t.
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), *parts[i]);
    if (ec != std::errc() || ptr != digits.data() + digits.size())
      return std::unexpected("invalid version number in " + std::string(text));
    rest = i < 2 ? rest.substr(end + 1) : std::string_view{};
  }
  return v;
}

}  // namespace velmo::shell
