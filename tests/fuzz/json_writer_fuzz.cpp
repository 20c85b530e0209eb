// Any bytes as a string value, a key and a list, in one document: the writer's output always
// parses as JSON, is valid UTF-8, and gives back each text that was valid UTF-8 unchanged; the
// string written in place, from the back, is the same bytes as the one written forwards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/json_in_place.hpp"
#include "common/json_writer.hpp"
#include "common/text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // A part of the bytes as a key: cut anywhere, it need not be UTF-8 even where the whole is.
  const std::string_view key = text.substr(0, size / 2);
  velmo::common::JsonWriter out;
  out.begin_array()
      .string(text)
      .begin_object()
      .key(key)
      .null()
      .end_object()
      .string_array({std::string(key), std::string(text.substr(size / 2))})
      .end_array();
  const std::string& written = out.text();
  if (!velmo::common::is_valid_utf8(written)) std::abort();
  const auto back = nlohmann::json::parse(written, nullptr, false);
  if (back.is_discarded() || !back.is_array() || back.size() != 3) std::abort();
  if (velmo::common::is_valid_utf8(text) && back[0].get<std::string>() != text) std::abort();
  if (velmo::common::is_valid_utf8(key) && !back[1].contains(std::string(key))) std::abort();
  const std::string forwards = velmo::common::json_string(text);
  if (nlohmann::json::parse(forwards, nullptr, false).is_discarded()) std::abort();
  std::string room(text);
  room.reserve(6 * size + 64);
  if (velmo::common::json_string_in_place(std::move(room), key, "]") != std::string(key) + forwards + "]") std::abort();
  return 0;
}
