/*
 * Reads and rewrites URLs by hand. parse_url splits a URL into a lower-cased scheme, optional
 * userinfo, a lower-cased host and port, path, query and fragment. It refuses file URLs, malformed
 * schemes and hosts with characters outside a short set. canonical_url rebuilds the text from
 * those parts, percent-encoding what RFC 3986 does not allow unencoded while keeping existing
 * escapes, so the result holds no space, quote or backslash. Origin checks, URL scopes and the
 * opener all rely on this one reading.
 */
#include "shell/url.hpp"

#include <algorithm>
#include <array>

namespace velmo::shell {
namespace {

// ASCII only: the bytes of non-ASCII text are neither letters nor digits here.
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view s) {
  std::string out(s);
  std::ranges::transform(out, out.begin(), lower);
  return out;
}

// Schemes whose URLs always have a host, and where '\' is read as '/'.
bool has_special_authority(std::string_view scheme) {
  constexpr std::array<std::string_view, 5> kSchemes{"http", "https", "ws", "wss", "ftp"};
  return std::ranges::find(kSchemes, scheme) != kSchemes.end();
}

// A host name of letters, digits and "-._~" (or non-ASCII bytes of an international name), or an
// IPv6 address in brackets; nothing that could end a quoted argument or change the authority.
bool valid_host(std::string_view host) {
  // A bracketed host allows only hex digits, ':' and '.', so "[::1]" passes and "[::1%eth0]" does
  // not.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    return std::ranges::all_of(host.substr(1, host.size() - 2),
                               [](char c) { return is_hex(c) || c == ':' || c == '.'; });
  return std::ranges::all_of(host, [](char c) {
    return is_alpha(c) || is_digit(c) || c == '-' || c == '.' || c == '_' || c == '~' ||
           static_cast<unsigned char>(c) >= 0x80;
  });
}

std::optional<std::optional<unsigned>> parse_port(std::string_view port) {
  // The outer optional says whether the text was a port; an empty text is valid and means no port.
  if (port.empty()) return std::optional<unsigned>();
  unsigned value = 0;
  for (char c : port) {
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Checked after each digit, so the value never grows past 65535 unchecked: "65536" fails on
    // its last digit, and "0080" gives 80.
    if (value > 65535) return std::nullopt;
  }
  return std::optional<unsigned>(value);
}

// Host and port of an authority without its userinfo.
bool split_host_port(std::string_view authority, UrlParts& parts) {
  std::string_view host = authority;
  std::string_view port;
  // An IPv6 host is cut at its ']', and anything after it must be ':' and a port. Otherwise the
  // last ':' splits, so "example.com:" has an empty port, which means none.
  if (!authority.empty() && authority.front() == '[') {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return false;
    host = authority.substr(0, close + 1);
    auto after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return false;
      port = after.substr(1);
    }
  } else if (auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  auto parsed_port = parse_port(port);
  if (!valid_host(host) || !parsed_port) return false;
  parts.host = lowered(host);
  parts.port = *parsed_port;
  return true;
}

// Characters RFC 3986 allows unencoded in a component besides the unreserved ones.
enum class Component { userinfo, path, query_or_fragment };

bool allowed_unencoded(char c, Component component) {
  if (is_alpha(c) || is_digit(c)) return true;
  constexpr std::string_view kUnreservedAndSubDelims = "-._~!$&'()*+,;=";
  // ':' is allowed in every component; userinfo takes nothing more, path adds '@' and '/', and
  // query and fragment also '?'.
  if (kUnreservedAndSubDelims.find(c) != std::string_view::npos || c == ':') return true;
  switch (component) {
    case Component::userinfo:
      return false;
    case Component::path:
      return c == '@' || c == '/';
    case Component::query_or_fragment:
      return c == '@' || c == '/' || c == '?';
  }
  return false;
}

void append_encoded(std::string& out, std::string_view text, Component component) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // An escape already in the text stays as it is; a lone '%' is encoded.
    const bool escape_kept = c == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2]);
    if (allowed_unencoded(c, component) || escape_kept) {
      out += c;
      continue;
    }
    // Written as '%' and two upper-case hex digits: a space becomes "%20", and "%zz" becomes
    // "%25zz".
    const auto byte = static_cast<unsigned char>(c);
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  }
}

}  // namespace

std::optional<UrlParts> parse_url(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0 || !is_alpha(url[0])) return std::nullopt;
  const auto scheme = url.substr(0, colon);
  if (!std::ranges::all_of(scheme,
                           [](char c) { return is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.'; }))
    return std::nullopt;
  UrlParts parts;
  parts.scheme = lowered(scheme);
  if (parts.scheme == "file") return std::nullopt;
  std::string_view rest = url.substr(colon + 1);

  const bool special = has_special_authority(parts.scheme);
  if (special) {
    // Special schemes skip any run of '/' and '\' and always have an authority:
    // "https:example.com" and "https:\\example.com" both reach host example.com.
    rest.remove_prefix(std::min(rest.find_first_not_of("/\\"), rest.size()));
    parts.has_authority = true;
  } else if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    parts.has_authority = true;
  }
  if (parts.has_authority) {
    const auto end = std::min(rest.find_first_of(special ? "/\\?#" : "/?#"), rest.size());
    std::string_view authority = rest.substr(0, end);
    rest.remove_prefix(end);
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
      parts.userinfo = authority.substr(0, at);
      authority.remove_prefix(at + 1);
    }
    if (!split_host_port(authority, parts) || (special && parts.host.empty())) return std::nullopt;
  }
  // The fragment is cut first, so a '?' after '#' stays in the fragment.
  if (auto hash = rest.find('#'); hash != std::string_view::npos) {
    parts.fragment = rest.substr(hash + 1);
    rest = rest.substr(0, hash);
  }
  if (auto question = rest.find('?'); question != std::string_view::npos) {
    parts.query = rest.substr(question + 1);
    rest = rest.substr(0, question);
  }
  parts.path = rest;
  return parts;
}

std::optional<std::string> canonical_url(std::string_view url) {
  auto parts = parse_url(url);
  if (!parts) return std::nullopt;
  std::string out = parts->scheme + ':';
  const bool special = has_special_authority(parts->scheme);
  if (parts->has_authority) {
    out += "//";
    if (parts->userinfo) {
      append_encoded(out, *parts->userinfo, Component::userinfo);
      out += '@';
    }
    out += parts->host;
    if (parts->port) out += ':' + std::to_string(*parts->port);
  }
  std::string path(parts->path);
  if (special) {
    std::ranges::replace(path, '\\', '/');
    if (path.empty()) path = "/";
  }
  append_encoded(out, path, Component::path);
  if (parts->query) {
    out += '?';
    append_encoded(out, *parts->query, Component::query_or_fragment);
  }
  if (parts->fragment) {
    out += '#';
    append_encoded(out, *parts->fragment, Component::query_or_fragment);
  }
  return out;
}

}  // namespace velmo::shell
