#pragma once
// URLs as the shell reads them, split as a browser's URL parser splits them for the forms the
// shell meets (so the host compared is the host the web view goes to), and their canonical text:
// the only form of a page-given URL ever handed to the system.
#include <optional>
#include <string>
#include <string_view>

namespace velmo::shell {

struct UrlParts {
  std::string scheme;  // lower case
  bool has_authority = false;
  std::optional<std::string_view> userinfo;  // before the authority's last '@'
  std::string host;                          // lower case; an IPv6 address keeps its brackets
  std::optional<unsigned> port;
  std::string_view path;                     // as written; in http(s), ws(s) and ftp a '\' stands for '/'
  std::optional<std::string_view> query;     // without its '?'
  std::optional<std::string_view> fragment;  // without its '#'
};

// In http, https, ws, wss and ftp the authority follows any run of '/' and '\' and ends at '/',
// '\', '?' or '#'; in other schemes it follows "//" and ends at '/', '?' or '#'; without one the
// rest is an opaque path (mailto:, tel:). No URL when the scheme or host is malformed, the port is
// not a number up to 65535, or the scheme is file: (its origin is opaque; the shell never hands
// one over).
std::optional<UrlParts> parse_url(std::string_view url);

// The URL re-serialised from its parts: scheme and host in lower case, "/" for an empty path of a
// scheme with hosts, '\' read as '/', and every character RFC 3986 does not allow in its component
// percent-encoded as UTF-8 bytes (quotes, spaces, control characters among them), so the text
// cannot break out of a quoted argument of the program that opens it.
std::optional<std::string> canonical_url(std::string_view url);

}  // namespace velmo::shell
