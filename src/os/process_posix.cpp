// Child processes on POSIX systems: each child bound to the thread that waits for it, with pipes;
// one poll loop drains both output pipes, feeds standard input and, through a pidfd in the same
// poll set, sees the child exit the moment it does. Kernels without pidfd_open (before Linux 5.3) look for the exit on
// every turn of the loop and, once both pipes have closed, wait for it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "os/os_error.hpp"
#include "common/large_pages.hpp"
#include "os/process.hpp"
#include "os/process_testing.hpp"

extern char** environ;

namespace velmo::os {
namespace {

using Clock = std::chrono::steady_clock;
// Without a pidfd, how long to wait between looks at a child that has closed its pipes.
constexpr auto longest_exit_look = std::chrono::milliseconds(50);

std::atomic<bool> pidfd_disabled{false};

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read;
  Fd write;
};

std::expected<Pipe, std::string> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(last_os_error_text());
  return Pipe{Fd(fds[0]), Fd(fds[1])};
}

// A wider output pipe lets a long output (a file's text) arrive in a few large reads instead of one
// per 64 KiB, each a wake-up of both processes. A refusal (the system's limit) keeps the default.
void widen_pipe(const Fd& fd) { (void)::fcntl(fd.get(), F_SETPIPE_SZ, 1 << 20); }

bool is_executable_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The environment of the child: ours, with the given changes applied in order.
std::vector<std::string> child_environment(const ChildSpec& child) {
  std::vector<std::string> entries;
  for (char** e = environ; e && *e; ++e) entries.emplace_back(*e);
  for (const auto& [name, value] : child.env) {
    const std::string prefix = name + "=";
    std::erase_if(entries, [&](const std::string& entry) { return entry.starts_with(prefix); });
    if (value) entries.push_back(prefix + *value);
  }
  return entries;
}

std::vector<char*> c_strings(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

bool holds_nul(const std::string& text) { return text.find('\0') != std::string::npos; }

// Resolves the program of a child: a name without '/' through the PATH search, anything else as a path.
std::expected<std::string, RunFailure> resolve_program(const std::string& program) {
  // A setting that ends in either separator names a folder, whatever the platform.
  if (program.empty() || program.back() == '/' || program.back() == '\\')
    return std::unexpected(RunFailure{RunFailureKind::other, "program path has no file name"});
  if (program.find('/') != std::string::npos) return program;
  if (auto found = find_program(program)) return *found;
  return std::unexpected(RunFailure{RunFailureKind::not_found, "program not found"});
}

struct Started {
  pid_t pid = -1;
  Fd out;
  Fd err;
  Fd in;  // write end of the child's standard input, when it gets data
};

// posix_spawn file actions and attributes, released on every path.
struct SpawnSetup {
  posix_spawn_file_actions_t actions{};
  posix_spawnattr_t attributes{};
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

// What the child does between its creation and the start of the program; everything is prepared
// by the parent, since the child shares its memory until then.
struct ChildSetup {
  const char* program = nullptr;
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  int in = -1, out = -1, err = -1;  // -1: the null device
  const char* folder = nullptr;
  pid_t parent = -1;
  int error = 0;  // set by the child when it cannot start the program
};

[[noreturn]] void child_failed(ChildSetup& setup, int code) {
  setup.error = code;
  ::_exit(127);
}

void child_stream(ChildSetup& setup, int from, int to, int null_flags) {
  if (from < 0) {
    from = ::open("/dev/null", null_flags | O_CLOEXEC);
    if (from < 0) child_failed(setup, errno);
  }
  if (from == to) {
    // Already in place (possible when the parent had no such stream): only keep it open in the program.
    ::fcntl(to, F_SETFD, 0);
    return;
  }
  if (::dup2(from, to) < 0) child_failed(setup, errno);
}

// Runs in the child, on a stack of its own, sharing the parent's memory until the program starts,
// so it only makes system calls.
int child_main(void* argument) {
  auto& setup = *static_cast<ChildSetup*>(argument);
  // The parent's signal handlers must never run here; SIGPIPE goes back to its default, which
  // the parent may have changed.
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) != 0) continue;
    const bool handled = current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN;
    if (handled || signal_number == SIGPIPE) {
      struct sigaction reset {};
      reset.sa_handler = SIG_DFL;
      ::sigaction(signal_number, &reset, nullptr);
    }
  }
  // Its own session and process group, so a time-out can end svn together with its children.
  if (::setsid() < 0) child_failed(setup, errno);
  // The child goes when the thread that waits for it goes: with the process, however it ends
  // (even by SIGKILL), since that thread waits for the child to its end. Had the parent already
  // gone before this line, the child now has another parent and goes at once.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) child_failed(setup, errno);
  if (::getppid() != setup.parent) ::_exit(127);
  child_stream(setup, setup.in, STDIN_FILENO, O_RDONLY);
  child_stream(setup, setup.out, STDOUT_FILENO, O_WRONLY);
  child_stream(setup, setup.err, STDERR_FILENO, O_WRONLY);
  // Only the three standard streams reach the child: a descriptor some library left inheritable
  // (a listening socket, another child's pipe) would otherwise live on in svn and keep a peer
  // waiting for its end.
  ::syscall(SYS_close_range, STDERR_FILENO + 1, ~0u, 0);
  if (setup.folder && ::chdir(setup.folder) != 0) child_failed(setup, errno);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(setup.program, setup.argv, setup.envp);
  child_failed(setup, errno);
}

// Starts the child as posix_spawn does (a copy of the process that shares its memory and runs on a
// stack of its own until it starts the program, the parent thread waiting meanwhile), adding the
// one step posix_spawn has no attribute for: the child is bound to the calling thread's life.
// Answers the child's pid, or the errno of what failed.
std::expected<pid_t, int> spawn_bound_to_this_thread(ChildSetup& setup) {
  constexpr size_t stack_size = 64 * 1024;
  const auto stack = std::make_unique<char[]>(stack_size);
  setup.parent = ::getpid();
  // Every signal stays blocked until the child has put its handlers back to their defaults.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  const pid_t pid = ::clone(child_main, stack.get() + stack_size, CLONE_VM | CLONE_VFORK | SIGCHLD, &setup);
  const int clone_error = errno;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (pid < 0) return std::unexpected(clone_error);
  if (setup.error != 0) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return std::unexpected(setup.error);
  }
  return pid;
}

std::expected<Started, RunFailure> start_child(const ChildSpec& child) {
  auto program = resolve_program(child.program);
  if (!program) return std::unexpected(program.error());
  if (holds_nul(*program) || std::ranges::any_of(child.args, holds_nul) || (child.folder && holds_nul(*child.folder)))
    return std::unexpected(RunFailure{RunFailureKind::other, "an argument holds a NUL byte"});

  // Both output pipes, unless the output goes to the null device.
  std::optional<Pipe> out, err;
  if (!child.discard_output) {
    auto made_out = make_pipe();
    if (!made_out) return std::unexpected(RunFailure{RunFailureKind::other, made_out.error()});
    widen_pipe(made_out->read);
    auto made_err = make_pipe();
    if (!made_err) return std::unexpected(RunFailure{RunFailureKind::other, made_err.error()});
    out = std::move(*made_out);
    err = std::move(*made_err);
  }
  std::optional<Pipe> in;
  if (child.stdin_data) {
    auto made = make_pipe();
    if (!made) return std::unexpected(RunFailure{RunFailureKind::other, made.error()});
    in = std::move(*made);
  }

  const int null_fd = -1;
  ChildSetup setup;
  setup.in = in ? in->read.get() : null_fd;
  setup.out = out ? out->write.get() : null_fd;
  setup.err = err ? err->write.get() : null_fd;
  if (child.folder) {
    // Checked here: a failed change of folder would otherwise come back from the child as
    // ENOENT, which reads as a missing program.
    struct stat st {};
    if (::stat(child.folder->c_str(), &st) != 0)
      return std::unexpected(RunFailure{RunFailureKind::other, last_os_error_text()});
    if (!S_ISDIR(st.st_mode)) return std::unexpected(RunFailure{RunFailureKind::other, os_error_text(ENOTDIR)});
    setup.folder = child.folder->c_str();
  }

  std::vector<std::string> argv_texts;
  argv_texts.reserve(child.args.size() + 1);
  argv_texts.push_back(*program);
  argv_texts.insert(argv_texts.end(), child.args.begin(), child.args.end());
  auto argv = c_strings(argv_texts);
  auto env_texts = child_environment(child);
  auto envp = c_strings(env_texts);
  setup.program = program->c_str();
  setup.argv = argv.data();
  setup.envp = envp.data();

  auto spawned = spawn_bound_to_this_thread(setup);
  if (!spawned) {
    const auto kind = spawned.error() == ENOENT ? RunFailureKind::not_found : RunFailureKind::other;
    return std::unexpected(RunFailure{kind, os_error_text(spawned.error())});
  }
  const pid_t pid = *spawned;
  Started started;
  started.pid = pid;
  if (out) {
    started.out = std::move(out->read);
    started.err = std::move(err->read);
  }
  if (in) {
    started.in = std::move(in->write);
    ::fcntl(started.in.get(), F_SETFL, O_NONBLOCK);
  }
  return started;
}

uint32_t exit_code_of(int status) {
  if (WIFEXITED(status)) return static_cast<uint32_t>(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return 128u + static_cast<uint32_t>(WTERMSIG(status));
  return 1;
}

// The children output_with_timeout is waiting for, by pid; each leads its own process group. A pid
// stays here until its exit has been seen but before it is reaped, so while it is listed its
// process group id cannot have been given to anyone else.
struct RunningChildren {
  std::mutex mutex;
  std::set<pid_t> pids;
  bool closing = false;  // the process is shutting down: no child may outlive it
};

RunningChildren& running_children() {
  static RunningChildren children;
  return children;
}

void track(pid_t pid) {
  auto& children = running_children();
  std::lock_guard lock(children.mutex);
  children.pids.insert(pid);
  if (children.closing) ::kill(-pid, SIGKILL);
}

// Called once the child's exit has been seen, before it is reaped. During shutdown whatever is
// left of its group (helpers that ignored the request to end) goes with it.
void untrack(pid_t pid) {
  auto& children = running_children();
  std::lock_guard lock(children.mutex);
  children.pids.erase(pid);
  if (children.closing) ::kill(-pid, SIGKILL);
}

void reap(pid_t pid, int& status) {
  untrack(pid);
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Whether the child has exited, without reaping it.
std::expected<bool, std::string> has_exited(pid_t pid) {
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0) return info.si_pid == pid;
    if (errno != EINTR) return std::unexpected(last_os_error_text());
  }
}

// A descriptor that becomes readable when the child exits; not open where the kernel has none.
Fd open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  if (!pidfd_disabled.load()) return Fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#endif
  (void)pid;
  return Fd();
}

int milliseconds_until(Clock::time_point until) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 24 * 60 * 60 * 1000));
}

// Blocks SIGPIPE on this thread while standard input is fed, so a child that exits without reading
// it yields EPIPE instead of ending the application; a SIGPIPE left pending is taken back out.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
  }
  ~SigpipeBlock() {
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE) == 1) {
      const timespec zero{0, 0};
      while (sigtimedwait(&pipe_, nullptr, &zero) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;

 private:
  sigset_t pipe_{};
  sigset_t previous_{};
};

// Reads what is available on one pipe; closes it at end of stream or on a read error
// (the bytes read until then stay).
// Reads what the pipe holds straight into the end of `sink`, which grows by doubling: a large output
// (a file's text) is copied once from the pipe, not once more from a buffer of our own.
// Small outputs are read in small steps, a long one in steps up to the pipe's own size (see
// widen_pipe); a read never goes more than 64 KiB past `limit`, so a run with one stops close to it.
void read_available(Fd& fd, std::string& sink, std::optional<size_t> limit) {
  constexpr size_t step = 65536;
  const size_t before = sink.size();
  size_t chunk = std::clamp<size_t>(before, step, 1 << 20);
  if (limit) chunk = std::min(chunk, std::max(step, *limit + step - std::min(*limit, before)));
  if (sink.capacity() - before < chunk) {
    // Past a megabyte, an output with a limit (a file's text) gets room for all it may hold at once,
    // and a quarter more for its JSON escapes (written in this buffer, common/json_in_place.hpp):
    // memory not written to costs nothing, and no later growth copies what was read.
    const bool to_limit = limit && before >= (1 << 20);
    sink.reserve(std::max(to_limit ? *limit + *limit / 4 + step : 2 * sink.capacity(), before + chunk));
    // The new room is written once, front to back: large pages spare a fault per 4 KiB.
    common::ask_for_large_pages(sink.data() + before, sink.capacity() - before);
  }
  ssize_t n = 0;
  int error = 0;
  sink.resize_and_overwrite(before + chunk, [&](char* data, size_t) {
    n = ::read(fd.get(), data + before, chunk);
    error = errno;
    return before + static_cast<size_t>(std::max<ssize_t>(n, 0));
  });
  if (n == 0 || (n < 0 && error != EINTR && error != EAGAIN)) fd.reset();
}

void write_available(Fd& fd, std::string_view data, size_t& written) {
  const ssize_t n = ::write(fd.get(), data.data() + written, data.size() - written);
  if (n > 0)
    written += static_cast<size_t>(n);
  else if (n < 0 && errno != EINTR && errno != EAGAIN)
    fd.reset();  // EPIPE: the child closed it
  if (written == data.size()) fd.reset();
}

}  // namespace

std::optional<std::string> find_program(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
  std::string path_list;
  if (const char* path = std::getenv("PATH")) {
    path_list = path;
  } else {
    path_list = "/usr/local/bin:/usr/bin:/bin";
  }
  size_t start = 0;
  while (start <= path_list.size()) {
    size_t end = path_list.find(':', start);
    if (end == std::string::npos) end = path_list.size();
    const std::string folder = path_list.substr(start, end - start);
    // An empty or relative entry would mean the current folder: never searched.
    if (!folder.empty() && folder.front() == '/') {
      std::string candidate = folder.back() == '/' ? folder + name : folder + "/" + name;
      if (is_executable_file(candidate)) return candidate;
    }
    start = end + 1;
  }
  return std::nullopt;
}

std::expected<CapturedOutput, RunFailure> output_with_timeout(const ChildSpec& child,
                                                              std::optional<std::chrono::milliseconds> deadline) {
  SigpipeBlock sigpipe_block;
  auto started = start_child(child);
  if (!started) return std::unexpected(started.error());
  const pid_t pid = started->pid;
  track(pid);
  Fd exit_fd = open_pidfd(pid);
  const bool has_deadline = deadline.has_value();
  const auto until = Clock::now() + deadline.value_or(std::chrono::milliseconds(0));

  CapturedOutput captured;
  const std::string_view input = child.stdin_data ? std::string_view(*child.stdin_data) : std::string_view();
  size_t input_written = 0;
  if (started->in.open() && input.empty()) started->in.reset();

  bool exited = false;
  int status = 0;
  // Reaps the child once it has exited; `lost` when nothing more can be learned about it.
  std::optional<RunFailure> lost;
  auto look_for_exit = [&] {
    auto gone = has_exited(pid);
    if (!gone) {
      untrack(pid);
      lost = RunFailure{RunFailureKind::other, gone.error()};
    } else if (*gone) {
      reap(pid, status);
      exited = true;
      exit_fd.reset();
    }
  };
  auto exit_look = std::chrono::milliseconds(1);
  for (;;) {
    if (!exited && !exit_fd.open()) look_for_exit();
    if (lost) return std::unexpected(*lost);
    if (exited && !started->out.open() && !started->err.open()) break;
    if (has_deadline && Clock::now() >= until) {
      // End svn together with anything it started (ssh, helpers) so no one keeps the pipes.
      ::kill(-pid, SIGKILL);
      if (!exited) reap(pid, status);
      return std::unexpected(RunFailure{RunFailureKind::timed_out, "timed out"});
    }

    pollfd fds[4];
    nfds_t count = 0;
    Fd* owners[4];
    auto add = [&](Fd& fd, short events) {
      if (!fd.open()) return;
      fds[count] = pollfd{fd.get(), events, 0};
      owners[count++] = &fd;
    };
    add(started->out, POLLIN);
    add(started->err, POLLIN);
    add(started->in, POLLOUT);
    add(exit_fd, POLLIN);
    const int wait_ms = has_deadline ? milliseconds_until(until) : -1;
    if (count == 0) {
      // No pidfd and both pipes closed: the child is ending.
      if (!has_deadline) {
        reap(pid, status);
        exited = true;
        continue;
      }
      std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(exit_look, std::chrono::milliseconds(wait_ms)));
      exit_look = std::min(exit_look * 2, longest_exit_look);
      continue;
    }
    if (::poll(fds, count, wait_ms) <= 0) continue;
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      Fd& fd = *owners[i];
      if (&fd == &exit_fd) {
        look_for_exit();
      } else if (&fd == &started->in) {
        if (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL))
          fd.reset();
        else
          write_available(fd, input, input_written);
      } else {
        const bool is_out = &fd == &started->out;
        read_available(fd, is_out ? captured.out : captured.err, is_out ? child.output_limit : std::nullopt);
        if (&fd == &started->out && child.output_limit && captured.out.size() > *child.output_limit) {
          // The caller refuses a larger output: the child is ended rather than read to its end.
          ::kill(-pid, SIGKILL);
          if (!exited) reap(pid, status);
          captured.exit_code = exit_code_of(status);
          captured.output_limit_reached = true;
          return captured;
        }
      }
    }
  }
  captured.exit_code = exit_code_of(status);
  if (WIFSIGNALED(status)) captured.signal = WTERMSIG(status);
  return captured;
}

void end_running_children(std::chrono::milliseconds grace) {
  auto& children = running_children();
  {
    std::lock_guard lock(children.mutex);
    children.closing = true;
    for (const pid_t pid : children.pids) ::kill(-pid, SIGTERM);
  }
  const auto until = Clock::now() + grace;
  for (;;) {
    {
      std::lock_guard lock(children.mutex);
      if (children.pids.empty()) return;
      if (Clock::now() >= until) {
        for (const pid_t pid : children.pids) ::kill(-pid, SIGKILL);
        return;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

namespace testing {
void set_pidfd_disabled(bool disabled) { pidfd_disabled = disabled; }
void allow_children_again() {
  auto& children = running_children();
  std::lock_guard lock(children.mutex);
  children.closing = false;
}
}  // namespace testing

std::expected<void, std::string> spawn_detached(const std::string& program, const std::vector<std::string>& args) {
  auto resolved = resolve_program(program);
  if (!resolved) return std::unexpected(resolved.error().text);
  if (holds_nul(*resolved) || std::ranges::any_of(args, holds_nul))
    return std::unexpected(std::string("an argument holds a NUL byte"));
  std::vector<std::string> argv_texts;
  argv_texts.push_back(*resolved);
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  auto argv = c_strings(argv_texts);
  // The tool outlives the call: it keeps only the standard streams, as a captured child does.
  SpawnSetup setup;
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, resolved->c_str(), &setup.actions, nullptr, argv.data(), environ);
  if (rc != 0) return std::unexpected(os_error_text(rc));
  // Nobody waits for the tool; a small thread reaps it when it ends so no zombie stays behind.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

}  // namespace velmo::os
