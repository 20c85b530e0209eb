#pragma once
// Standard base64 (RFC 4648 alphabet, '=' padding) read with libsodium's decoder: svn's values of
// binary properties and the updater's minisign keys and signatures.
#include <optional>
#include <string>
#include <string_view>

namespace velmo::common {

// The bytes, or nothing when the text is not padded base64; the characters in `ignore` (none by
// default) may stand anywhere between the others and are passed over.
std::optional<std::string> decode_base64(std::string_view text, const char* ignore = nullptr);

}  // namespace velmo::common
