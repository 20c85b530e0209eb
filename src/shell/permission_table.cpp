/*
 * Answers the access questions: a binary search of the sorted command table, deny-then-allow glob
 * checks on URLs, and comparison of parsed origins.
 */
#include "shell/permission_table.hpp"

#include <algorithm>

#include "common/glob.hpp"
#include "shell/url.hpp"

namespace velmo::shell {

bool PermissionTable::allows(std::string_view command, std::string_view window) const {
  // lower_bound needs entries sorted by command; it lands on the first entry of the name, and the
  // loop walks that name's run looking for the window.
  auto it = std::lower_bound(entries.begin(), entries.end(), command,
                             [](const PermissionEntry& e, std::string_view c) { return e.command < c; });
  for (; it != entries.end() && it->command == command; ++it)
    if (it->window == window) return true;
  return false;
}

bool UrlScope::permits(std::string_view url) const {
  // Deny patterns are checked first, so a URL matching both lists is refused; with no allow
  // patterns nothing is permitted.
  for (auto d : deny)
    if (common::glob_match(d, url)) return false;
  for (auto a : allow)
    if (common::glob_match(a, url)) return true;
  return false;
}

std::optional<std::string> permitted_url(std::string_view url, const UrlScope& scope) {
  auto canonical = canonical_url(url);
  if (!canonical || !scope.permits(*canonical)) return std::nullopt;
  return canonical;
}

std::optional<Origin> parse_origin(std::string_view url) {
  // Parsers drop or refuse control characters in differing ways (tabs and line breaks vanish in a
  // browser's): a URL holding one is nobody's origin here.
  if (std::ranges::any_of(url, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
    return std::nullopt;
  auto parts = parse_url(url);
  // A URL without an authority, such as "mailto:x", or with an empty host has no origin.
  if (!parts || !parts->has_authority || parts->host.empty()) return std::nullopt;
  return Origin{std::move(parts->scheme), std::move(parts->host), parts->port};
}

bool same_origin(std::string_view url, const Origin& origin) {
  auto parsed = parse_origin(url);
  return parsed && *parsed == origin;
}

}  // namespace velmo::shell
