#include "common/base64.hpp"

#include <sodium.h>

namespace velmo::common {

std::optional<std::string> decode_base64(std::string_view text, const char* ignore) {
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  size_t length = 0;
  const char* end = nullptr;
  // The decoder needs no sodium_init: it touches no random source and no CPU-specific code.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(), ignore,
                        &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  bytes.resize(length);
  return bytes;
}

}  // namespace velmo::common
