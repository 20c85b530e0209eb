// velmo-invoke: runs Velmo's commands without a window, for tests and scripts.
//
// Reads JSON lines {"id": N, "cmd": NAME, "args": VALUE} from standard input and hands each to
// the same dispatcher and the same kind of task pool as the desktop app, as soon as it is read,
// so calls overlap and in-memory state (the credentials) lives across lines. Prints one line per
// answer as it settles, {"id":N,"ok":VALUE} or {"id":N,"err":VALUE}, and exits after the last
// answer once standard input has ended.
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "commands/dispatcher.hpp"
#include "commands/task_pool.hpp"
#include "common/json_read.hpp"
#include "common/json_writer.hpp"
#include "os/private_file.hpp"
#include "shell/invocation.hpp"

namespace {

using nlohmann::json;

// Serialises the output lines and counts the calls still waiting for their answer.
class Output {
 public:
  void print(const std::string& id, bool ok, const std::string& value) {
    // Written in pieces: a large answer (a file's text) is never copied into a line of its own.
    const std::string_view kind = ok ? ",\"ok\":" : ",\"err\":";
    std::lock_guard lock(mutex_);
    std::fputs("{\"id\":", stdout);
    std::fwrite(id.data(), 1, id.size(), stdout);
    std::fwrite(kind.data(), 1, kind.size(), stdout);
    std::fwrite(value.data(), 1, value.size(), stdout);
    std::fputs("}\n", stdout);
    std::fflush(stdout);
  }

  void call_started() {
    std::lock_guard lock(mutex_);
    ++pending_;
  }

  void call_answered() {
    std::lock_guard lock(mutex_);
    --pending_;
    if (pending_ == 0) settled_.notify_all();
  }

  void wait_for_all() {
    std::unique_lock lock(mutex_);
    settled_.wait(lock, [&] { return pending_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable settled_;
  long pending_ = 0;
};

bool is_blank_line(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

// The id as it is echoed: a scalar written back in one step. A list or an object would have to be
// written recursively, and one nested deep enough would overflow the stack; such a line is malformed.
std::optional<std::string> id_text(const json& request) {
  const auto id = request.find("id");
  if (id == request.end()) return "null";
  if (const auto digits = velmo::common::big_integer_digits(*id)) return std::string(*digits);
  if (id->is_structured() || id->is_binary()) return std::nullopt;
  return id->dump();
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  Output output;
  // As the app does at start-up: the targets files of an earlier run that was ended go.
  velmo::os::remove_private_file_leftovers();
  {
    velmo::commands::TaskPool pool;
    std::string line;
    while (std::getline(std::cin, line)) {
      if (is_blank_line(line)) continue;
      json request = velmo::common::parse_json_text(line);
      const auto id_or_not = request.is_object() ? id_text(request) : std::nullopt;
      if (!id_or_not || !request.contains("cmd") || !request["cmd"].is_string()) {
        output.print(id_or_not.value_or("null"), false,
                     velmo::common::json_string("velmo-invoke: expected {\"id\":N,\"cmd\":NAME,\"args\":VALUE}"));
        continue;
      }
      const std::string& id = *id_or_not;
      std::string name = request["cmd"].get<std::string>();
      json args = request.contains("args") ? std::move(request["args"]) : json();

      output.call_started();
      auto channel = std::make_shared<velmo::shell::AnswerChannel>([&output, id](bool ok, std::string value) {
        output.print(id, ok, value);
        output.call_answered();
      });
      velmo::shell::Invocation invocation{name, std::move(args), channel};
      if (!velmo::commands::invoke_handler(std::move(invocation), pool)) {
        // What the desktop shell answers for a name that is not a command.
        channel->reject(velmo::common::json_string("Command " + name + " not found"));
      }
    }
    output.wait_for_all();
  }
  return 0;
}
