/*
 * Parses an svn:externals property value into items and resolves their relative URLs. Each
 * non-blank line that does not start with '#' is split into tokens the way svn splits them, and an
 * optional -r revision is taken out. The two remaining tokens are read either in the new order
 * (URL, then target, with a peg after '@') or in the old order (target, then URL). A single line
 * that does not fit rejects the whole description. resolve_external_url turns an item's URL into
 * an absolute one, using the folder's URL and the repository root for the "../", "^/", "//" and
 * "/" forms.
 */
#include "svn/externals.hpp"

#include <algorithm>

#include "common/text.hpp"
#include "svn/arguments.hpp"

namespace velmo::svn::detail {
namespace {

// Only space and tab separate tokens; other white space stays inside a token.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// One line split as svn splits it: at spaces and tabs; a token may be quoted with '"' or '\'', a
// backslash before a blank or a quote keeps it in the token, and every backslash escapes the
// character after it (the backslash itself is dropped).
std::vector<std::string> tokens_of(std::string_view line) {
  std::vector<std::string> tokens;
  size_t at = 0;
  const auto skip_blanks = [&] {
    while (at < line.size() && is_blank(line[at])) ++at;
  };
  skip_blanks();
  while (at < line.size()) {
    char quote = 0;
    // An opening quote is consumed and remembered, and only the same quote character closes the
    // token.
    if (line[at] == '"' || line[at] == '\'') quote = line[at++];
    const size_t start = at;
    for (; at < line.size(); ++at) {
      const char c = line[at];
      // A backslash before a blank or a quote is stepped over with its character, so that
      // character never ends the token.
      if (c == '\\' && at + 1 < line.size() &&
          (is_blank(line[at + 1]) || line[at + 1] == '"' || line[at + 1] == '\'')) {
        ++at;
        continue;
      }
      // An unquoted token ends at a blank, and a quoted one at its matching quote. An unclosed
      // quote runs to the end of the line.
      if ((quote == 0 && is_blank(c)) || (quote != 0 && c == quote)) break;
    }
    std::string token;
    bool escaped = false;
    // The second pass drops each unescaped backslash and keeps the character after it, so a
    // backslash followed by a space in "a b" yields the single token "a b".
    for (const char c : line.substr(start, at - start)) {
      if (!escaped && c == '\\') {
        escaped = true;
        continue;
      }
      escaped = false;
      token.push_back(c);
    }
    tokens.push_back(std::move(token));
    // Text right after a closing quote, as in "a b"c, starts a new token.
    if (at < line.size()) ++at;  // the blank or the closing quote
    skip_blanks();
  }
  return tokens;
}

// A revision svn takes in a definition: a number or a {date}; a peg may be a keyword as well.
bool is_revision(std::string_view text, bool peg) {
  if (text.empty()) return false;
  if (std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return true;
  if (text.size() > 2 && text.front() == '{' && text.back() == '}') return true;
  return peg &&
         (common::equals_ignoring_ascii_case(text, "head") || common::equals_ignoring_ascii_case(text, "base") ||
          common::equals_ignoring_ascii_case(text, "committed") || common::equals_ignoring_ascii_case(text, "prev"));
}

// "-r N" or "-rN" taken out of the tokens; its index, or -1 when there is none; no value when the
// revision is not one svn takes.
std::optional<int> take_revision(std::vector<std::string>& tokens, std::optional<std::string>& revision) {
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (!tokens[i].starts_with("-r")) continue;
    std::string value = tokens[i].substr(2);
    size_t taken = 1;
    if (value.empty()) {
      if (i + 1 >= tokens.size()) return std::nullopt;
      value = tokens[i + 1];
      taken = 2;
    }
    if (!is_revision(value, false)) return std::nullopt;
    revision = std::move(value);
    tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i),
                 tokens.begin() + static_cast<std::ptrdiff_t>(i + taken));
    return static_cast<int>(i);
  }
  return -1;
}

// The "/" test also covers "//".
bool starts_relative(std::string_view url) {
  return url.starts_with("^/") || url.starts_with("../") || url.starts_with("/");
}

std::optional<ExternalItem> parse_line(std::string_view line) {
  auto tokens = tokens_of(line);
  // Two tokens, or three or four when a -r revision is present.
  if (tokens.size() < 2 || tokens.size() > 4) return std::nullopt;
  ExternalItem item;
  const auto revision_at = take_revision(tokens, item.revision);
  // Exactly two tokens must remain once the revision is out, so "-rN" with three other tokens is
  // refused.
  if (!revision_at || tokens.size() != 2) return std::nullopt;
  // "^/" is relative here, not an absolute URL.
  const bool first_is_url = is_url(tokens[0]) && !tokens[0].starts_with("^/");
  const bool second_is_url = is_url(tokens[1]) && !tokens[1].starts_with("^/");
  if (first_is_url && second_is_url) return std::nullopt;
  // With -r first, the new order is expected, so an absolute URL cannot come second. With -r
  // second, the old order is expected, so an absolute URL cannot come first.
  if ((*revision_at == 0 && second_is_url) || (*revision_at == 1 && first_is_url)) return std::nullopt;
  const bool new_order = *revision_at == 0 || (*revision_at == -1 && (first_is_url || !second_is_url));
  if (new_order) {
    // The URL's peg: after its last '@' that no '/' follows.
    std::string url = std::move(tokens[0]);
    for (size_t i = url.size(); i-- > 0;) {
      if (url[i] == '/') break;
      if (url[i] != '@') continue;
      std::string peg = url.substr(i + 1);
      if (!peg.empty() && !is_revision(peg, true)) return std::nullopt;
      if (!peg.empty()) item.peg = std::move(peg);
      url.resize(i);
      break;
    }
    item.url = std::move(url);
    item.target = std::move(tokens[1]);
  } else {
    item.target = std::move(tokens[0]);
    item.url = std::move(tokens[1]);
  }
  if (item.url.empty() || item.target.empty()) return std::nullopt;
  // A plain relative URL such as "lib" is refused.
  if (!is_url(item.url) && !starts_relative(item.url)) return std::nullopt;
  return item;
}

// "scheme://authority" and the path (query and fragment left out) of an absolute URL.
struct UrlParts {
  std::string_view origin;
  std::string_view path;
};

std::optional<UrlParts> parts_of(std::string_view url) {
  const size_t sep = url.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  const size_t authority_end = std::min(url.find_first_of("/?#", sep + 3), url.size());
  std::string_view path = url.substr(authority_end);
  path = path.substr(0, std::min(path.find_first_of("?#"), path.size()));
  return UrlParts{url.substr(0, authority_end), path};
}

// Empty and "." components are dropped and ".." is kept, so "/a//./b/.." gives a, b, "..".
std::vector<std::string_view> components_of(std::string_view path) {
  std::vector<std::string_view> components;
  while (!path.empty()) {
    const size_t slash = std::min(path.find('/'), path.size());
    if (slash > 0 && path.substr(0, slash) != ".") components.push_back(path.substr(0, slash));
    path.remove_prefix(std::min(slash + 1, path.size()));
  }
  return components;
}

bool holds_backpath(std::string_view path) {
  const auto components = components_of(path);
  return std::ranges::find(components, std::string_view("..")) != components.end();
}

}  // namespace

// Lines break at either '\n' or '\r', so a CRLF ending leaves an empty line, which is skipped. An
// empty description gives an empty list, not a failure.
std::optional<std::vector<ExternalItem>> parse_externals(std::string_view description) {
  std::vector<ExternalItem> items;
  while (!description.empty()) {
    const size_t end = std::min(description.find_first_of("\n\r"), description.size());
    std::string_view line = description.substr(0, end);
    description.remove_prefix(std::min(end + 1, description.size()));
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    auto item = parse_line(line);
    if (!item) return std::nullopt;
    items.push_back(std::move(*item));
  }
  return items;
}

std::optional<std::string> resolve_external_url(std::string_view url, std::string_view folder_url,
                                                std::string_view repository_root) {
  // Absolute URLs are returned unchanged.
  if (is_url(url) && !url.starts_with("^/")) return std::string(url);
  const auto folder = parts_of(folder_url);
  const auto root = parts_of(repository_root);
  // Both base URLs must contain "://", or nothing is resolved.
  if (!folder || !root) return std::nullopt;
  if (url.starts_with("../") || url.starts_with("^/")) {
    // Back paths remove path components only, never the host.
    auto components = components_of(url.starts_with("^/") ? root->path : folder->path);
    for (const auto component : components_of(url.starts_with("^/") ? url.substr(2) : url)) {
      if (component != "..") {
        components.push_back(component);
      } else if (!components.empty()) {
        components.pop_back();
      }
    }
    // Both forms are rebuilt on the folder URL's scheme and authority.
    std::string resolved(folder->origin);
    for (const auto component : components) resolved.append("/").append(component);
    // When every component is removed, the result is the origin followed by a single "/".
    if (components.empty()) resolved.push_back('/');
    return resolved;
  }
  // The "//" and "/" forms are refused if they contain any ".." component.
  if (holds_backpath(url)) return std::nullopt;
  if (url.starts_with("//")) {
    const size_t colon = repository_root.find(':');
    return std::string(repository_root.substr(0, colon)) + ":" + std::string(url);
  }
  if (url.starts_with("/")) return std::string(folder->origin) + std::string(url);
  return std::nullopt;
}

}  // namespace velmo::svn::detail
