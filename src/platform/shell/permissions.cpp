#include "platform/shell/permissions.hpp"

#include <algorithm>
#include <cctype>

namespace velmo::shell {

bool PermissionTable::allows(std::string_view command, std::string_view window) const {
  // lower_bound needs entries sorted by command; it lands on the first entry of that command, and
  // the loop walks every entry sharing it.
  auto it = std::lower_bound(entries.begin(), entries.end(), command,
                             [](const PermissionEntry& e, std::string_view c) { return e.command < c; });
  for (; it != entries.end() && it->command == command; ++it)
    if (it->window == window) return true;
  return false;
}

bool glob_matches(std::string_view pattern, std::string_view text) {
  // Iterative wildcard match with one back-tracking point: linear in practice, no recursion.
  size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool UrlScope::permits(std::string_view url) const {
  // Deny patterns win over allow ones, and a URL matching neither is refused.
  for (auto d : deny)
    if (glob_matches(d, url)) return false;
  for (auto a : allow)
    if (glob_matches(a, url)) return true;
  return false;
}

namespace {
std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}
}  // namespace

std::optional<Origin> parse_origin(std::string_view url) {
  auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  auto scheme = url.substr(0, colon);
  if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return std::nullopt;
  for (char c : scheme)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::nullopt;
  auto rest = url.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return std::nullopt;
  rest.remove_prefix(2);
  auto authority = rest.substr(0, rest.find_first_of("/?#"));
  // Anything up to the last '@' is dropped, leaving host and port.
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  Origin origin{lower(scheme), {}, std::nullopt};
  std::string_view host = authority;
  std::string_view port;
  // A bracketed IPv6 host keeps its brackets, and only a ':' may follow the ']'.
  if (!authority.empty() && authority.front() == '[') {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
    auto after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      port = after.substr(1);
    }
  } else if (auto c = authority.rfind(':'); c != std::string_view::npos) {
    host = authority.substr(0, c);
    port = authority.substr(c + 1);
  }
  if (host.empty()) return std::nullopt;
  origin.host = lower(host);
  if (!port.empty()) {
    unsigned value = 0;
    for (char c : port) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
      value = value * 10 + static_cast<unsigned>(c - '0');
      // Checked after each digit, so the value stays far below unsigned overflow before it is
      // refused.
      if (value > 65535) return std::nullopt;
    }
    origin.port = value;
  }
  return origin;
}

bool same_origin(std::string_view url, const Origin& origin) {
  auto parsed = parse_origin(url);
  return parsed && *parsed == origin;
}

}  // namespace velmo::shell
