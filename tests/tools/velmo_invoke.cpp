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
#include <string>

#include <nlohmann/json.hpp>

#include "lib/dispatcher.hpp"
#include "lib/invocation.hpp"
#include "lib/task_pool.hpp"
#include "platform/json_writer.hpp"

namespace {

using nlohmann::json;

// Serialises the output lines and counts the calls still waiting for their answer.
class Output {
 public:
  void print(const std::string& id, bool ok, const std::string& value) {
    std::string line = "{\"id\":" + id + (ok ? ",\"ok\":" : ",\"err\":") + value + "}\n";
    std::lock_guard lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), stdout);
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

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  Output output;
  {
    velmo::TaskPool pool;
    std::string line;
    while (std::getline(std::cin, line)) {
      if (is_blank_line(line)) continue;
      json request = json::parse(line, nullptr, /*allow_exceptions=*/false);
      if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
        const std::string id = request.is_object() && request.contains("id") ? request["id"].dump() : "null";
        output.print(id, false, velmo::json_string("velmo-invoke: expected {\"id\":N,\"cmd\":NAME,\"args\":VALUE}"));
        continue;
      }
      const std::string id = request.contains("id") ? request["id"].dump() : "null";
      std::string name = request["cmd"].get<std::string>();
      json args = request.contains("args") ? std::move(request["args"]) : json();

      output.call_started();
      auto channel = std::make_shared<velmo::AnswerChannel>([&output, id](bool ok, std::string value) {
        output.print(id, ok, value);
        output.call_answered();
      });
      velmo::Invocation invocation{name, std::move(args), channel};
      if (!velmo::invoke_handler(std::move(invocation), pool)) {
        // What the desktop shell answers for a name that is not a command.
        channel->reject(velmo::json_string("Command " + name + " not found"));
      }
    }
    output.wait_for_all();
  }
  return 0;
}
