#include "updater/url_reference.hpp"

#include <optional>

namespace velmo::updater {
namespace {

// A URI reference split as RFC 3986 appendix B splits it; a part that is absent stays unset,
// which differs from one that is present and empty ("http://a/?" holds an empty query).
struct Parts {
  std::optional<std::string_view> scheme;
  std::optional<std::string_view> authority;
  std::string_view path;
  std::optional<std::string_view> query;
  std::optional<std::string_view> fragment;
};

Parts split(std::string_view text) {
  Parts parts;
  if (const auto end = text.find_first_of(":/?#"); end != std::string_view::npos && end > 0 && text[end] == ':') {
    parts.scheme = text.substr(0, end);
    text.remove_prefix(end + 1);
  }
  if (text.starts_with("//")) {
    text.remove_prefix(2);
    const auto end = std::min(text.find_first_of("/?#"), text.size());
    parts.authority = text.substr(0, end);
    text.remove_prefix(end);
  }
  if (const auto hash = text.find('#'); hash != std::string_view::npos) {
    parts.fragment = text.substr(hash + 1);
    text = text.substr(0, hash);
  }
  if (const auto question = text.find('?'); question != std::string_view::npos) {
    parts.query = text.substr(question + 1);
    text = text.substr(0, question);
  }
  parts.path = text;
  return parts;
}

// The reference's path appended to the base path's folder (section 5.2.3).
std::string merge(const Parts& base, std::string_view path) {
  if (base.authority && base.path.empty()) return "/" + std::string(path);
  const auto slash = base.path.rfind('/');
  if (slash == std::string_view::npos) return std::string(path);
  return std::string(base.path.substr(0, slash + 1)).append(path);
}

// The output buffer without its last segment and the "/" before it, if any.
void drop_last_segment(std::string& output) {
  const auto slash = output.rfind('/');
  output.erase(slash == std::string::npos ? 0 : slash);
}

// A path with its "." and ".." segments applied.
std::string remove_dot_segments(std::string_view input) {
  std::string output;
  output.reserve(input.size());
  while (!input.empty()) {
    if (input.starts_with("../")) {
      input.remove_prefix(3);
    } else if (input.starts_with("./")) {
      input.remove_prefix(2);
    } else if (input.starts_with("/./")) {
      input.remove_prefix(2);  // leaves the "/"
    } else if (input == "/.") {
      input = "/";
    } else if (input.starts_with("/../")) {
      input.remove_prefix(3);
      drop_last_segment(output);
    } else if (input == "/..") {
      input = "/";
      drop_last_segment(output);
    } else if (input == "." || input == "..") {
      input = {};
    } else {
      // The first segment, with its leading "/" if any, up to the next "/".
      const auto end = std::min(input.find('/', 1), input.size());
      output.append(input.substr(0, end));
      input.remove_prefix(end);
    }
  }
  return output;
}

}  // namespace

std::string resolve_reference(std::string_view base_text, std::string_view reference) {
  const Parts base = split(base_text);
  const Parts ref = split(reference);
  std::optional<std::string_view> scheme = base.scheme, authority = base.authority, query = ref.query;
  std::string path;
  if (ref.scheme) {
    scheme = ref.scheme;
    authority = ref.authority;
    path = remove_dot_segments(ref.path);
  } else if (ref.authority) {
    authority = ref.authority;
    path = remove_dot_segments(ref.path);
  } else if (ref.path.empty()) {
    path = base.path;
    if (!ref.query) query = base.query;
  } else if (ref.path.starts_with('/')) {
    path = remove_dot_segments(ref.path);
  } else {
    path = remove_dot_segments(merge(base, ref.path));
  }
  std::string target;
  target.reserve(base_text.size() + reference.size());
  if (scheme) target.append(*scheme).push_back(':');
  if (authority) target.append("//").append(*authority);
  target.append(path);
  if (query) target.append("?").append(*query);
  if (ref.fragment) target.append("#").append(*ref.fragment);
  return target;
}

}  // namespace velmo::updater
