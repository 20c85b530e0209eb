#pragma once
// One command as a row of data: its name, the keys it reads (each with its reader, in reading
// order), the operation the read values are handed to, the lane it runs on and the key naming the
// working copy it changes. The answer is written by the overload of `answer_of` for what the
// operation returns, so a row never names it.
#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "commands/answer_of.hpp"
#include "commands/arg_readers.hpp"
#include "commands/sync_plan_arg.hpp"
#include "commands/task_pool.hpp"
#include "shell/invocation.hpp"

namespace velmo::commands {

// A key of a row and the reader that takes its value out of the arguments.
template <auto Read>
struct KeyRead {
  std::string_view name;
  using Value =
      typename std::invoke_result_t<decltype(Read), std::string_view, std::string_view, shell::InvokeArgs&>::value_type;
  static constexpr auto read = Read;
};
using Text = KeyRead<read_text_arg>;
using Texts = KeyRead<read_text_list_arg>;
using OptionalText = KeyRead<read_optional_text_arg>;
using Flag = KeyRead<read_flag_arg>;
using OptionalFlag = KeyRead<read_optional_flag_arg>;
using U32 = KeyRead<read_u32_arg>;
using Plan = KeyRead<sync_plan_from_invoke>;

// The most keys a command reads (svn_checkout's five).
inline constexpr std::size_t most_keys = 5;
using KeyNames = std::array<std::string_view, most_keys>;

// Reads the keys in order, stopping at the first bad one (its rejection is the answer and the
// operation does not run), then calls the operation on the calling thread.
template <auto Operation, typename... Keys, std::size_t... Index>
Answer read_and_call(std::string_view command, [[maybe_unused]] const KeyNames& names, shell::InvokeArgs& args,
                     std::index_sequence<Index...>) {
  ArgReader in(command, args);
  // A braced list is evaluated left to right: the keys are read in the row's order.
  std::tuple<typename Keys::Value...> values{in.read(Keys::read, names[Index])...};
  if (!in.ok()) return std::unexpected(in.error());
  return answer_of(std::apply(Operation, std::move(values)));
}

// What a row reads and runs: the key names and the call that reads them and runs the operation.
struct Reads {
  using Call = Answer (*)(std::string_view command, const KeyNames& names, shell::InvokeArgs& args);
  KeyNames names{};
  std::size_t count = 0;
  Call call = nullptr;
};

// `reads<operation>(Text{"path"}, OptionalFlag{"detect"})`: the operation takes the keys' values
// in that order.
template <auto Operation, typename... Keys>
constexpr Reads reads(Keys... keys) {
  static_assert(sizeof...(Keys) <= most_keys);
  static_assert(std::is_invocable_v<decltype(Operation), typename Keys::Value&&...>,
                "the operation takes the values of the row's keys, in their order");
  return Reads{KeyNames{keys.name...}, sizeof...(Keys),
               [](std::string_view command, const KeyNames& names, shell::InvokeArgs& args) {
                 return read_and_call<Operation, Keys...>(command, names, args, std::index_sequence_for<Keys...>{});
               }};
}

// Where a call runs: on the shared lane, on the local lane, or on the local lane when the text
// under `local_unless_url` is a path of a working copy (svn needs no server for it) and not a URL,
// and the flag under `asks_server` (when named) is not true.
struct Reach {
  TaskPool::Lane lane = TaskPool::Lane::shared;
  std::string_view local_unless_url;
  std::string_view asks_server;
};

// The key whose path (or, for a list, paths) names what a call changes in a working copy; empty
// for a command that changes none.
struct Changes {
  std::string_view key;
};

struct Command {
  std::string_view name;
  Reads reads;
  Reach reach = {};
  Changes changes = {};

  bool reads_nothing() const { return reads.count == 0; }
  // Reads the keys and runs the operation: the answer, or the rejection text.
  Answer answer(shell::InvokeArgs& args) const { return reads.call(name, reads.names, args); }
};

}  // namespace velmo::commands
