#pragma once
// Reading one command argument by key from a call's arguments. Every failure comes back as the
// complete rejection text: "invalid args `KEY` for command `COMMAND`: DETAIL"
// (common/json_describe.hpp writes it).
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/invocation.hpp"

namespace velmo::commands {

template <typename T>
using ArgResult = std::expected<T, std::string>;

// Each reader takes its value out of the arguments (a text is moved, not copied), so every key
// is read once.
ArgResult<std::string> read_text_arg(std::string_view command, std::string_view key, shell::InvokeArgs& args);
ArgResult<std::vector<std::string>> read_text_list_arg(std::string_view command, std::string_view key,
                                                       shell::InvokeArgs& args);
ArgResult<std::optional<std::string>> read_optional_text_arg(std::string_view command, std::string_view key,
                                                             shell::InvokeArgs& args);
ArgResult<bool> read_flag_arg(std::string_view command, std::string_view key, shell::InvokeArgs& args);
ArgResult<std::optional<bool>> read_optional_flag_arg(std::string_view command, std::string_view key,
                                                      shell::InvokeArgs& args);
ArgResult<uint32_t> read_u32_arg(std::string_view command, std::string_view key, shell::InvokeArgs& args);

// The JSON value under a key for a reader of its own (the sync plan): nullptr when the key is
// missing or the arguments are not an object.
nlohmann::json* find_arg(std::string_view key, shell::InvokeArgs& args);

// Reads a row's keys in order and stops at the first failure: once one key has failed, later
// reads return an empty value without looking at the arguments, and error() names the first.
class ArgReader {
 public:
  ArgReader(std::string_view command, shell::InvokeArgs& args) : command_(command), args_(args) {}

  // The value one of the readers above (or one of their shape) takes under the key.
  template <typename Reader>
  auto read(Reader reader, std::string_view key) {
    using Value = typename decltype(reader(command_, key, args_))::value_type;
    if (error_) return Value{};
    auto value = reader(command_, key, args_);
    if (!value) {
      error_ = std::move(value.error());
      return Value{};
    }
    return std::move(*value);
  }

  bool ok() const { return !error_; }
  const std::string& error() const { return *error_; }

 private:
  std::string_view command_;
  shell::InvokeArgs& args_;
  std::optional<std::string> error_;
};

}  // namespace velmo::commands
