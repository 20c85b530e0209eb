#include "common/text.hpp"

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/byte_words.hpp"

namespace velmo::common {

namespace {

// True for the characters of the Unicode White_Space property.
bool is_white_space(char32_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Length of the valid UTF-8 sequence starting at `i`, or 0 when none starts there.
// On failure `bad` receives how many bytes form the maximal invalid subpart (at least 1).
size_t valid_sequence_at(std::string_view s, size_t i, char32_t& cp, size_t& bad) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  bad = 1;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 == 0xE0) {
    need = 2;
    lo = 0xA0;
    cp = b0 & 0x0F;
  } else if (b0 == 0xED) {
    need = 2;
    hi = 0x9F;
    cp = b0 & 0x0F;
  } else if (b0 >= 0xE1 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
  } else if (b0 == 0xF0) {
    need = 3;
    lo = 0x90;
    cp = b0 & 0x07;
  } else if (b0 == 0xF4) {
    need = 3;
    hi = 0x8F;
    cp = b0 & 0x07;
  } else if (b0 >= 0xF1 && b0 <= 0xF3) {
    need = 3;
    cp = b0 & 0x07;
  } else
    return 0;
  for (size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return 0;
    const auto b = static_cast<unsigned char>(s[i + k]);
    if (b < lo || b > hi) return 0;
    lo = 0x80;
    hi = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
    bad = k + 1;
  }
  return need + 1;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  // Walk forward over leading white space.
  size_t start = 0;
  while (start < text.size()) {
    char32_t cp;
    size_t bad;
    size_t n = valid_sequence_at(text, start, cp, bad);
    if (n == 0 || !is_white_space(cp)) break;
    start += n;
  }
  // Walk backward: find the start of the last code point each time.
  size_t end = text.size();
  while (end > start) {
    size_t begin = end - 1;
    while (begin > start && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80 && end - begin < 4) --begin;
    char32_t cp;
    size_t bad;
    size_t n = valid_sequence_at(text, begin, cp, bad);
    if (n != end - begin || !is_white_space(cp)) break;
    end = begin;
  }
  return text.substr(start, end - start);
}

bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

size_t utf8_sequence_length_of_any(std::string_view bytes, size_t i, size_t& invalid) {
  char32_t cp;
  return valid_sequence_at(bytes, i, cp, invalid);
}

#if defined(__SSE2__)
namespace {

// One bit per byte of the 16 that lies in [low, high].
uint32_t in_range(__m128i block, unsigned char low, unsigned char high) {
  const __m128i offset = _mm_sub_epi8(block, _mm_set1_epi8(static_cast<char>(low)));
  const __m128i span = _mm_set1_epi8(static_cast<char>(high - low));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(offset, span), offset)));
}

// Checks 16 bytes at a time while every lead byte is one that allows any continuation byte
// (C2-DF, E1-EC, EE-EF, F1-F3): there a text is well formed exactly when its continuation bytes
// are the ones its leads call for. Stops at a block it cannot vouch for (another lead, a misplaced
// continuation byte) or the short end, and answers the sequence boundary before it: every byte
// before that is well formed.
size_t well_formed_prefix(const unsigned char* bytes, size_t size, size_t from) {
  uint32_t pending = 0;  // continuation bytes the leads of the block before still call for
  size_t i = from;
  for (; i + 16 <= size; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const auto high = static_cast<uint32_t>(_mm_movemask_epi8(block));
    if (high == 0) {
      if (pending) break;
      continue;
    }
    // 80-BF are the only bytes below C0 taken as signed.
    const auto continuation =
        static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmplt_epi8(block, _mm_set1_epi8(static_cast<char>(0xC0)))));
    const uint32_t two = in_range(block, 0xC2, 0xDF);
    const uint32_t three = in_range(block, 0xE1, 0xEF) & ~in_range(block, 0xED, 0xED);
    const uint32_t four = in_range(block, 0xF1, 0xF3);
    if ((high & ~continuation & ~(two | three | four)) != 0) break;
    const uint32_t called = pending | two << 1 | three << 1 | three << 2 | four << 1 | four << 2 | four << 3;
    if ((called & 0xFFFF) != continuation) break;
    pending = called >> 16;
  }
  // Back to the lead of the sequence the stop cut short.
  if (pending) {
    do --i;
    while ((bytes[i] & 0xC0) == 0x80);
  }
  return i;
}

}  // namespace
#endif

namespace {

// Steps over the ASCII byte or the whole sequence at `i`; false when the bytes there are no
// well-formed sequence.
bool step_over_character(std::string_view bytes, size_t& i) {
  if (static_cast<unsigned char>(bytes[i]) < 0x80) {
    ++i;
    return true;
  }
  size_t bad;
  const size_t n = utf8_sequence_length(bytes, i, bad);
  i += n;
  return n != 0;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  const size_t size = bytes.size();
  for (size_t i = 0; i < size;) {
#if defined(__SSE2__)
    i = well_formed_prefix(reinterpret_cast<const unsigned char*>(bytes.data()), size, i);
    // The block the quick check stopped at, a sequence at a time.
    for (const size_t until = std::min(size, i + 16); i < until;) {
      if (!step_over_character(bytes, i)) return false;
    }
#else
    // ASCII a word at a time, up to the first byte with its high bit set.
    while (i + 8 <= size) {
      const uint64_t high = byte_words::non_ascii(byte_words::load(bytes.data() + i));
      if (high) {
        i += byte_words::first_flagged(high);
        break;
      }
      i += 8;
    }
    if (i >= size) break;
    if (!step_over_character(bytes, i)) return false;
#endif
  }
  return true;
}

std::string decode_utf8_lossy(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 16);
  for (size_t i = 0; i < bytes.size();) {
    char32_t cp;
    size_t bad;
    size_t n = valid_sequence_at(bytes, i, cp, bad);
    if (n) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      out.append("\xEF\xBF\xBD");
      i += bad;
    }
  }
  return out;
}

std::string decode_utf8_lossy(std::string&& bytes) {
  if (is_valid_utf8(bytes)) return std::move(bytes);
  return decode_utf8_lossy(std::string_view(bytes));
}

std::string_view next_line(std::string_view text, size_t& pos) {
  size_t end = text.find('\n', pos);
  if (end == std::string_view::npos) end = text.size();
  std::string_view line = text.substr(pos, end - pos);
  pos = end + 1;
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = ascii_lower(c);
  return lower;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

std::string format_template(std::string_view templ, std::initializer_list<std::string_view> values) {
  std::string out;
  auto next = values.begin();
  for (size_t i = 0; i < templ.size(); ++i) {
    if (templ[i] == '{' && i + 1 < templ.size() && templ[i + 1] == '}' && next != values.end()) {
      out.append(*next++);
      ++i;
    } else {
      out.push_back(templ[i]);
    }
  }
  return out;
}

}  // namespace velmo::common
