#pragma once
// Eight bytes at a time: the long texts Velmo passes on (a file's contents, svn's output) are mostly
// bytes that need no work, and these masks let a scan step over them a word at a time.
// Each mask has the high bit of a byte set where that byte matches. Bytes above the lowest match
// may be flagged wrongly (a borrow only moves upwards), but the lowest flag is always exact, so
// `first_flagged(mask)` is the offset of the first matching byte.
#include <bit>
#include <cstdint>
#include <cstring>

namespace velmo::common::byte_words {

inline constexpr uint64_t ones = 0x0101010101010101ULL;
inline constexpr uint64_t highs = 0x8080808080808080ULL;

// The eight bytes at `p`, the first in the lowest byte of the word.
inline uint64_t load(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = std::byteswap(word);
  return word;
}

inline uint64_t non_ascii(uint64_t word) { return word & highs; }
// Bytes below `limit` (at most 0x80).
inline uint64_t below(uint64_t word, unsigned char limit) { return (word - ones * limit) & ~word & highs; }
inline uint64_t equal_to(uint64_t word, unsigned char byte) {
  const uint64_t x = word ^ (ones * byte);
  return (x - ones) & ~x & highs;
}
inline size_t first_flagged(uint64_t mask) { return static_cast<size_t>(std::countr_zero(mask)) / 8; }

}  // namespace velmo::common::byte_words
