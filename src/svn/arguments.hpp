#pragma once
// Helpers for building svn argument lists.
#include <string>
#include <string_view>

namespace velmo::svn {

// svn reads the text after the last '@' of a target as a peg revision ("logo@2x.png" would name
// revision "2x.png"). A trailing '@' gives it an empty peg, so the whole operand is taken as written.
inline std::string literal_target(std::string operand) {
  operand.push_back('@');
  return operand;
}

// For the local paths that svn takes as written once it has split a peg revision off (checkout's
// folder, switch's path, a plain diff's target): svn cuts an operand at its last '@' after the last
// '/' before tidying it, so "work/@types" becomes "work" + "@types", that is the sibling
// "work@types", and a trailing '@' would stay part of the name. A final "/." leaves nothing to cut
// and is then tidied away, for files as for folders.
inline std::string literal_local_path(std::string path) {
  path += "/.";
  return path;
}

// The separators of a local path: '/' everywhere, '\\' on Windows as well.
inline bool is_path_separator(char c) {
#ifdef _WIN32
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

// svn's own test: a scheme of letters, digits, '+', '-' or '.', then "://". "^/" names a URL
// relative to the working copy's repository.
inline bool is_url(std::string_view target) {
  if (target.starts_with("^/")) return true;
  const std::size_t sep = target.find("://");
  if (sep == std::string_view::npos || sep == 0) return false;
  for (const char c : target.substr(0, sep)) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

}  // namespace velmo::svn
