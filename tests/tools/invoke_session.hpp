#pragma once
// velmo-invoke as a child process: request lines go to its standard input, answer lines come
// back from its standard output, so a test can wait for one answer before sending the next.
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace velmo::test {

struct InvokeAnswer {
  bool ok = false;
  nlohmann::json value;  // the answer, or the rejection (a JSON string)
  std::string line;      // the whole line as printed

  // The rejection text, or the answer's JSON when the call succeeded (for failure messages).
  std::string text() const { return value.is_string() ? value.get<std::string>() : value.dump(); }
};

class InvokeSession {
 public:
  InvokeSession();   // starts velmo-invoke (path given by the build)
  ~InvokeSession();  // closes its input and waits for it
  InvokeSession(const InvokeSession&) = delete;
  InvokeSession& operator=(const InvokeSession&) = delete;

  // Sends one request and returns its id.
  int send(const std::string& cmd, const nlohmann::json& args);
  void send_line(const std::string& line);
  // The next answer line, whichever call it belongs to; nullopt after the timeout or at the end.
  std::optional<std::pair<nlohmann::json, InvokeAnswer>> next(std::chrono::milliseconds timeout);
  // Sends one request and waits for its answer (other answers met meanwhile are kept).
  InvokeAnswer call(const std::string& cmd, const nlohmann::json& args = nullptr,
                    std::chrono::milliseconds timeout = std::chrono::minutes(2));
  InvokeAnswer wait_for(int id, std::chrono::milliseconds timeout = std::chrono::minutes(2));

  // Closes the child's standard input and returns its exit code once it has ended.
  int finish();

  // Ends velmo-invoke at once with SIGKILL, as a crash would, and reaps it.
  void kill_now();
  pid_t pid() const { return pid_; }

 private:
  std::optional<std::string> read_line(std::chrono::milliseconds timeout);

  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  int next_id_ = 1;
  std::string buffered_;
  std::map<int, InvokeAnswer> early_;
  std::optional<int> exit_code_;
};

}  // namespace velmo::test
