#pragma once
// Helpers for building svn argument lists.
#include <string>

namespace velmo::svn {

// svn reads the text after the last '@' of a target as a peg revision ("logo@2x.png" would name
// revision "2x.png"). A trailing '@' gives it an empty peg, so the whole operand is taken as written.
inline std::string literal_target(std::string operand) {
  operand.push_back('@');
  return operand;
}

}  // namespace velmo::svn
