// A call's arguments as the page or velmo-invoke send them: read by every argument reader under
// the key "k", and every rejection written as an answer. Each reader gives a value or a
// rejection, and the rejection's JSON always reads back as the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/arg_readers.hpp"
#include "common/json_read.hpp"
#include "common/json_writer.hpp"
#include "common/text.hpp"

namespace {

template <typename T>
void check_rejection(const velmo::commands::ArgResult<T>& result) {
  if (result) return;
  const std::string written = velmo::common::json_string(result.error());
  const auto back = nlohmann::json::parse(written, nullptr, false);
  if (back.is_discarded() || !back.is_string()) std::abort();
  if (velmo::common::is_valid_utf8(result.error()) && back.get<std::string>() != result.error()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const nlohmann::json value = velmo::common::parse_json_text(text);
  if (value.is_discarded()) return 0;
  const std::string_view command = "svn_cmd";
  const std::string_view key = "k";
  // Each reader gets arguments of its own: a reader may take what it read out of them.
  auto check = [&](auto read) {
    auto args = velmo::shell::InvokeArgs(value);
    check_rejection(read(args));
  };
  check([&](auto& args) { return velmo::commands::read_text_arg(command, key, args); });
  check([&](auto& args) { return velmo::commands::read_text_list_arg(command, key, args); });
  check([&](auto& args) { return velmo::commands::read_optional_text_arg(command, key, args); });
  check([&](auto& args) { return velmo::commands::read_flag_arg(command, key, args); });
  check([&](auto& args) { return velmo::commands::read_optional_flag_arg(command, key, args); });
  check([&](auto& args) { return velmo::commands::read_u32_arg(command, key, args); });
  return 0;
}
