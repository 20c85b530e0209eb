#pragma once
// One call of the page as the shell hands it on: a command name, its arguments and the channel
// its one answer goes to.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace velmo::shell {

// The arguments as the page sent them: any JSON value, an object of keys when well formed.
using InvokeArgs = nlohmann::json;

// One-shot: the first answer is delivered, any later one is dropped.
class AnswerChannel {
 public:
  // ok: true with the answer's JSON text, false with the rejection's JSON value.
  using Sink = std::function<void(bool ok, std::string json)>;

  explicit AnswerChannel(Sink sink) : sink_(std::move(sink)) {}
  AnswerChannel(const AnswerChannel&) = delete;
  AnswerChannel& operator=(const AnswerChannel&) = delete;

  bool resolve(std::string json_text) { return deliver(true, std::move(json_text)); }
  bool reject(std::string json_value) { return deliver(false, std::move(json_value)); }
  bool answered() const { return used_.load(); }

 private:
  bool deliver(bool ok, std::string json) {
    if (used_.exchange(true)) return false;
    sink_(ok, std::move(json));
    return true;
  }
  std::atomic<bool> used_{false};
  Sink sink_;
};

struct Invocation {
  std::string name;
  InvokeArgs args;
  std::shared_ptr<AnswerChannel> channel;
};

// Takes over every call of the page whose name is not a platform service's; false = not taken,
// and the shell rejects the call with "Command {} not found".
using Dispatcher = std::function<bool(Invocation)>;

}  // namespace velmo::shell
