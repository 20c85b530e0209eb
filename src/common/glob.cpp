#include "common/glob.hpp"

namespace velmo::common {

bool glob_match(std::string_view pattern, std::string_view text) {
  // Two pointers with one remembered star: on a mismatch the last '*' takes one more character.
  // Linear in practice and never exponential, with the same answers as trying every cut.
  // Byte steps suffice: pattern and text are UTF-8, and a UTF-8 sequence can only match at the
  // start of a character.
  size_t p = 0, t = 0;
  size_t star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace velmo::common
