#pragma once
// Who may call what: the resolved permission table of the platform commands, the opener's URL
// scope and the app's own origin. Pure data and lookups; nothing here changes at run time.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmo::shell {

// One allowed platform command ("plugin:dialog|open") for the page of one window.
struct PermissionEntry {
  std::string_view command;
  std::string_view window;
};

struct PermissionTable {
  std::span<const PermissionEntry> entries;  // sorted by command

  // Exact, case-sensitive match of the whole name for that window label.
  bool allows(std::string_view command, std::string_view window) const;
};

// Allowed URL patterns, '*' standing for any run of characters; anchored at both ends (common::glob_match).
struct UrlScope {
  std::span<const std::string_view> allow;
  std::span<const std::string_view> deny;

  bool permits(std::string_view url) const;
};

// The canonical form of the URL (canonical_url) when the scope permits that form: the one text
// handed to the system's handler, so what was checked is what is opened.
std::optional<std::string> permitted_url(std::string_view url, const UrlScope& scope);

// Scheme, host and port of a URL read as parse_url reads it (scheme and host in lower case);
// empty when it has no host or holds a control character.
struct Origin {
  std::string scheme;
  std::string host;
  std::optional<unsigned> port;
  bool operator==(const Origin&) const = default;
};

std::optional<Origin> parse_origin(std::string_view url);

// True when the URL parses and its scheme, host and port equal the origin's.
bool same_origin(std::string_view url, const Origin& origin);

}  // namespace velmo::shell
