/*
 * Runs velmo-invoke as a child process joined by two pipes: requests go as newline-ended JSON
 * lines to its standard input, and answer lines are read back from its standard output. read_line
 * gathers the bytes into buffered_ and cuts them at newlines. next parses one line into its id and
 * an InvokeAnswer. wait_for hands back the answer for one id and keeps the answers for other ids
 * in early_ until they are asked for. finish or kill_now reaps the child and sets exit_code_, and
 * the destructor and later reaping calls then skip the child.
 */
#include "invoke_session.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace velmo::test {

InvokeSession::InvokeSession() {
  int in[2], out[2];
  // in carries requests to the child's standard input; out carries its answers back.
  if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // The child closes all four originals after the dup2 calls, so that only descriptors 0 and 1
    // stay open; a leftover copy of in[1] would keep its input from ever reaching end of file.
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[0]);
    close(in[1]);
    close(out[0]);
    close(out[1]);
    execl(VELMO_INVOKE_PATH, VELMO_INVOKE_PATH, static_cast<char*>(nullptr));
    // Exit code 127 reports a failed exec; _exit leaves the test process's stdio buffers, copied
    // by fork, unflushed.
    _exit(127);
  }
  // Keeping out[1] open here would stop read from ever seeing end of file once the child has
  // ended.
  close(in[0]);
  close(out[1]);
  to_child_ = in[1];
  from_child_ = out[0];
  // With SIGPIPE ignored, a write to a child that has ended fails with an error that send_line
  // turns into an exception, instead of ending the test process.
  signal(SIGPIPE, SIG_IGN);
}

InvokeSession::~InvokeSession() {
  if (!exit_code_ && pid_ > 0) {
    if (to_child_ >= 0) close(to_child_);
    to_child_ = -1;
    // Long-running calls must not keep a failed test waiting.
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (from_child_ >= 0) close(from_child_);
}

void InvokeSession::kill_now() {
  if (exit_code_ || pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int status = 0;
  // Retries waitpid only when a signal interrupted it; the empty body is intended.
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // 128 + 9 = 137, the same formula that finish uses for a death by signal.
  exit_code_ = 128 + SIGKILL;
}

void InvokeSession::send_line(const std::string& line) {
  std::string bytes = line + "\n";
  size_t written = 0;
  // write may take only part of the bytes, so this loops until all are written.
  while (written < bytes.size()) {
    ssize_t n = write(to_child_, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("velmo-invoke stopped reading");
    written += static_cast<size_t>(n);
  }
}

int InvokeSession::send(const std::string& cmd, const nlohmann::json& args) {
  const int id = next_id_++;
  send_line(nlohmann::json{{"id", id}, {"cmd", cmd}, {"args", args}}.dump());
  return id;
}

std::optional<std::string> InvokeSession::read_line(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // One read can bring several lines, so the buffer is checked first; whatever follows the
    // newline stays for the next call.
    if (auto end = buffered_.find('\n'); end != std::string::npos) {
      std::string line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      return line;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The deadline covers the whole call: with 2000 ms and a first poll that returns after 1500 ms
    // with half a line, the next poll waits at most 500 ms.
    if (left.count() <= 0) return std::nullopt;
    pollfd fd{from_child_, POLLIN, 0};
    int ready = poll(&fd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char chunk[65536];
    ssize_t n = read(from_child_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    // At end of file, a partial line without a newline stays in buffered_ and is not returned.
    if (n <= 0) return std::nullopt;
    buffered_.append(chunk, static_cast<size_t>(n));
  }
}

std::optional<std::pair<nlohmann::json, InvokeAnswer>> InvokeSession::next(std::chrono::milliseconds timeout) {
  auto line = read_line(timeout);
  if (!line) return std::nullopt;
  auto parsed = nlohmann::json::parse(*line);
  InvokeAnswer answer;
  answer.line = *line;
  answer.ok = parsed.contains("ok");
  answer.value = answer.ok ? parsed["ok"] : parsed["err"];
  // The id is returned as JSON, because an echoed id may be null or larger than any int.
  return std::make_pair(parsed["id"], std::move(answer));
}

InvokeAnswer InvokeSession::wait_for(int id, std::chrono::milliseconds timeout) {
  if (auto early = early_.find(id); early != early_.end()) {
    InvokeAnswer answer = std::move(early->second);
    early_.erase(early);
    return answer;
  }
  for (;;) {
    auto got = next(timeout);
    // Each next gets the full timeout, so the total wait can be longer when other answers keep
    // arriving.
    if (!got) throw std::runtime_error("no answer for call " + std::to_string(id));
    if (got->first == id) return std::move(got->second);
    // A repeated id replaces the answer kept earlier.
    early_[got->first.get<int>()] = std::move(got->second);
  }
}

InvokeAnswer InvokeSession::call(const std::string& cmd, const nlohmann::json& args,
                                 std::chrono::milliseconds timeout) {
  return wait_for(send(cmd, args), timeout);
}

int InvokeSession::finish() {
  if (exit_code_) return *exit_code_;
  // Closing the child's input tells it to end after its last answer; waitpid then blocks without
  // any time limit.
  close(to_child_);
  to_child_ = -1;
  int status = 0;
  waitpid(pid_, &status, 0);
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return *exit_code_;
}

}  // namespace velmo::test
