#include "common/json_in_place.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/json_writer.hpp"
#include "common/text.hpp"

namespace velmo::common {

namespace {

bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// Bytes an escape adds to the one it stands for: `\"` and the short forms one, `\u00xx` five.
size_t growth_of(unsigned char c) {
  if (!needs_escape(c)) return 0;
  return json_short_escape(c) ? 1 : 5;
}

#if defined(__SSE2__)
// All ones in each byte of the 16 that needs an escape.
__m128i escaped_bytes(__m128i block) {
  const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(0x1F)), block);
  const __m128i quote = _mm_cmpeq_epi8(block, _mm_set1_epi8('"'));
  const __m128i backslash = _mm_cmpeq_epi8(block, _mm_set1_epi8('\\'));
  return _mm_or_si128(control, _mm_or_si128(quote, backslash));
}

// One bit per byte of the 16 that needs an escape.
unsigned escape_mask(__m128i block) { return static_cast<unsigned>(_mm_movemask_epi8(escaped_bytes(block))); }

// All ones in each byte of the 16 that is a control without a short form (written \u00xx).
__m128i long_form_bytes(__m128i block) {
  const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(0x1F)), block);
  __m128i short_form = _mm_cmpeq_epi8(block, _mm_set1_epi8('\b'));
  for (const char c : {'\t', '\n', '\f', '\r'})
    short_form = _mm_or_si128(short_form, _mm_cmpeq_epi8(block, _mm_set1_epi8(c)));
  return _mm_andnot_si128(short_form, control);
}

// The sum of the 16 bytes.
size_t byte_sum(__m128i counts) {
  const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
  return static_cast<size_t>(_mm_cvtsi128_si32(sums)) + static_cast<size_t>(_mm_extract_epi16(sums, 4));
}
#endif

// What escaping adds to the text (nothing when it is not UTF-8). Each byte's share is counted in
// its lane, 16 at a time, and the lanes are summed before they can overflow.
std::optional<size_t> escape_growth_if_utf8(std::string_view text) {
  if (!is_valid_utf8(text)) return std::nullopt;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  size_t growth = 0;
  size_t i = 0;
#if defined(__SSE2__)
  // A lane gains at most 5 a block (an escape's 1 and a long form's 4): 51 blocks stay below 256.
  constexpr size_t blocks_per_sum = 51;
  while (i + 16 <= size) {
    __m128i counts = _mm_setzero_si128();
    for (size_t n = 0; n < blocks_per_sum && i + 16 <= size; ++n, i += 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
      // An all-ones byte is -1: subtracting it adds one.
      counts = _mm_sub_epi8(counts, escaped_bytes(block));
      counts = _mm_add_epi8(counts, _mm_and_si128(long_form_bytes(block), _mm_set1_epi8(4)));
    }
    growth += byte_sum(counts);
  }
#endif
  for (; i < size; ++i) growth += growth_of(bytes[i]);
  return growth;
}

// The letter of each byte's short escape (`\n` for a line feed), 0 for the rest, looked up rather
// than switched on.
constexpr auto short_forms = [] {
  std::array<char, 256> letters{};
  for (size_t c = 0; c < letters.size(); ++c) letters[c] = json_short_escape(static_cast<unsigned char>(c));
  return letters;
}();

// Writes the escape of `c` so that it ends at `end`; returns where it starts. Inline: in a text
// dense with quotes and tabs it runs every few bytes.
[[gnu::always_inline]] inline char* escape_ending_at(char* end, unsigned char c) {
  static constexpr char hex[] = "0123456789abcdef";
  if (const char short_form = short_forms[c]) {
    end[-2] = '\\';
    end[-1] = short_form;
    return end - 2;
  }
  const char form[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
  std::memcpy(end - 6, form, 6);
  return end - 6;
}

// Escapes the `size` bytes at `data` so that the result ends at `end`, from the back. The output of
// the bytes before position i always starts at or after i (every byte stands for at least one), so
// nothing is written over a byte still to be read; `drift`, the distance between the two, only
// shrinks towards the front.
void escape_backwards(char* data, size_t size, char* end) {
  size_t i = size;
  char* out = end;
  while (i > 0) {
#if defined(__SSE2__)
    if (i >= 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i - 16));
      const unsigned escaped = escape_mask(block);
      const size_t drift = static_cast<size_t>(out - (data + i));
      const size_t plain = escaped ? 15 - static_cast<size_t>(31 - __builtin_clz(escaped)) : 16;
      if (drift >= 16) {
        // The whole block is stored: bytes below the plain ones are written again later, and
        // lie past every byte still to be read.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out - 16), block);
      } else {
        std::memmove(out - plain, data + i - plain, plain);
      }
      out -= plain;
      i -= plain;
      if (!escaped) continue;
      out = escape_ending_at(out, static_cast<unsigned char>(data[--i]));
      continue;
    }
#endif
    const auto c = static_cast<unsigned char>(data[--i]);
    if (needs_escape(c))
      out = escape_ending_at(out, c);
    else
      *--out = static_cast<char>(c);
  }
}

}  // namespace

namespace {

std::string written_forwards(std::string_view text, std::string_view before, std::string_view after, size_t size) {
  std::string out;
  out.reserve(before.size() + size + after.size());
  out.append(before);
  append_json_string(out, text);
  out.append(after);
  return out;
}

}  // namespace

std::string json_string_in_place(std::string text, std::string_view before, std::string_view after) {
  const auto growth = escape_growth_if_utf8(text);
  if (!growth) return written_forwards(text, before, after, json_string_size(text));
  const size_t size = text.size();
  const size_t json_size = size + *growth + 2;
  const size_t total = before.size() + json_size + after.size();
  // Without the room, growing the buffer would copy the text into fresh memory anyway: it is
  // then written there straight away.
  if (total > text.capacity()) return written_forwards(text, before, after, json_size);
  text.resize_and_overwrite(total, [&](char* data, size_t) {
    char* const body = data + before.size() + 1;
    std::memcpy(data + total - after.size(), after.data(), after.size());
    data[before.size() + json_size - 1] = '"';
    escape_backwards(data, size, body + (json_size - 2));
    // Last: the text's first bytes are read until here.
    body[-1] = '"';
    std::memcpy(data, before.data(), before.size());
    return total;
  });
  return text;
}

}  // namespace velmo::common
