// Child processes on Windows: CreateProcessW with a command line quoted for the C run-time,
// no console window, standard input from NUL or a pipe, both output streams through pipes
// drained by two threads, and a job object so that a timed-out child ends with its children.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "os/os_error.hpp"
#include "os/process.hpp"
#include "os/windows_quote.hpp"
#include "os/windows_search.hpp"
#include "os/windows_wide.hpp"

namespace velmo::os {

namespace {

constexpr auto poll_interval = std::chrono::milliseconds(50);

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  Handle(Handle&& other) noexcept : h_(other.release()) {}
  Handle& operator=(Handle&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~Handle() { reset(); }
  HANDLE get() const { return h_; }
  HANDLE release() { return std::exchange(h_, nullptr); }
  void reset(HANDLE h = nullptr) {
    if (h_) CloseHandle(h_);
    h_ = h;
  }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  HANDLE h_ = nullptr;
};

// The children output_with_timeout is waiting for: each one's job (or its process, when it has no
// job), listed while the handle is open, so that shutdown can end them all.
struct RunningChildren {
  std::mutex mutex;
  std::set<HANDLE> jobs;
  std::set<HANDLE> processes;
  bool closing = false;
};

RunningChildren& running_children() {
  static RunningChildren children;
  return children;
}

// While svn runs, its job ends with the job's last handle, ours: when Velmo dies (killed, crashed)
// svn does not live on holding the working copy's locks. Cleared once the child has ended.
void set_kill_on_close(HANDLE job, bool kill) {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = kill ? JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE : 0;
  (void)SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
}

void end_child(HANDLE job, HANDLE process) {
  if (job)
    TerminateJobObject(job, 1);
  else
    TerminateProcess(process, 1);
}

// Lists a started child until the end of the scope (before its handles are closed).
class TrackedChild {
 public:
  TrackedChild(HANDLE job, HANDLE process) : job_(job), process_(process) {
    auto& children = running_children();
    std::lock_guard lock(children.mutex);
    (job_ ? children.jobs : children.processes).insert(job_ ? job_ : process_);
    if (children.closing) end_child(job_, process_);
  }
  ~TrackedChild() {
    auto& children = running_children();
    std::lock_guard lock(children.mutex);
    (job_ ? children.jobs : children.processes).erase(job_ ? job_ : process_);
  }
  TrackedChild(const TrackedChild&) = delete;
  TrackedChild& operator=(const TrackedChild&) = delete;

 private:
  HANDLE job_;
  HANDLE process_;
};

RunFailure other_failure(std::string text) { return RunFailure{RunFailureKind::other, std::move(text)}; }

RunFailure last_error_failure() {
  DWORD code = GetLastError();
  bool missing = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
  return RunFailure{missing ? RunFailureKind::not_found : RunFailureKind::other, os_error_text(static_cast<int>(code))};
}

// The program to start: a bare name through the search, a path as given (with ".exe" when it
// has no extension, as CreateProcess would add for a command line but not for a path).
std::expected<std::wstring, RunFailure> resolve_program(const std::string& program) {
  auto wide = utf8_to_wide(program);
  if (!wide) return std::unexpected(other_failure(wide.error()));
  if (lacks_file_name(*wide)) return std::unexpected(other_failure("program path has no file name"));
  if (!is_bare_program_name(*wide)) return with_default_extension(std::move(*wide));
  auto found = search_program(*wide);
  if (!found) return std::unexpected(RunFailure{RunFailureKind::not_found, "program not found"});
  return std::move(*found);
}

// CreateProcessW takes at most this many characters of command line, its terminating NUL
// included. A longer one is never handed over: Windows refuses it with a bare error, and Wine cuts
// it, so the child would run on fewer (and a last, truncated) arguments than it was given.
constexpr size_t kCommandLineLimit = 32767;

std::expected<std::wstring, RunFailure> wide_command_line(const std::wstring& program,
                                                          const std::vector<std::string>& args) {
  auto line = windows_command_line(wide_to_utf8(program), args);
  if (!line) return std::unexpected(other_failure(line.error()));
  auto wide = utf8_to_wide(*line);
  if (!wide) return std::unexpected(other_failure(wide.error()));
  if (wide->size() + 1 > kCommandLineLimit)
    return std::unexpected(RunFailure{RunFailureKind::command_line_too_long,
                                      "the command line would be " + std::to_string(wide->size() + 1) +
                                          " characters; Windows takes at most " + std::to_string(kCommandLineLimit)});
  return std::move(*wide);
}

// A process's current folder is kept with a trailing backslash and a NUL within MAX_PATH
// characters, long paths or not: a longer folder fails the child's start (and under Wine it
// ends the caller).
bool fits_as_current_folder(std::wstring_view folder) {
  size_t stored = folder.size();
  if (folder.empty() || (folder.back() != L'\\' && folder.back() != L'/')) ++stored;
  return stored + 1 <= MAX_PATH;
}

bool same_variable_name(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// The inherited environment with the changes applied, as a CreateProcess block; empty when the
// child simply inherits. Names compare without letter case, as Windows does.
std::expected<std::wstring, std::string> environment_block(const ChildSpec& child) {
  if (child.env.empty()) return std::wstring();
  std::vector<std::wstring> entries;
  if (wchar_t* strings = GetEnvironmentStringsW()) {
    for (const wchar_t* p = strings; *p; p += wcslen(p) + 1) entries.emplace_back(p);
    FreeEnvironmentStringsW(strings);
  }
  // Entries like "=C:=C:\dir" start with '='; their name runs to the second '='.
  auto name_of = [](const std::wstring& entry) { return std::wstring_view(entry).substr(0, entry.find(L'=', 1)); };
  for (const auto& [name, value] : child.env) {
    auto wide_name = utf8_to_wide(name);
    if (!wide_name || wide_name->empty() ||
        wide_name->find_first_of(std::wstring_view(L"=\0", 2)) != std::wstring::npos)
      return std::unexpected("invalid environment variable name");
    std::erase_if(entries, [&](const std::wstring& entry) { return same_variable_name(name_of(entry), *wide_name); });
    if (!value) continue;
    auto wide_value = utf8_to_wide(*value);
    if (!wide_value || wide_value->find(L'\0') != std::wstring::npos)
      return std::unexpected("invalid environment variable value");
    entries.push_back(*wide_name + L"=" + *wide_value);
  }
  // Windows expects the block sorted by name, without letter case.
  std::ranges::stable_sort(entries, [&](const std::wstring& a, const std::wstring& b) {
    auto x = name_of(a), y = name_of(b);
    return CompareStringOrdinal(x.data(), static_cast<int>(x.size()), y.data(), static_cast<int>(y.size()), TRUE) ==
           CSTR_LESS_THAN;
  });
  std::wstring block;
  for (const std::wstring& entry : entries) {
    block += entry;
    block.push_back(L'\0');
  }
  if (entries.empty()) block.push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

// An anonymous pipe; the end given to the child is made inheritable (the handle list below
// still decides which child gets it).
std::expected<std::pair<Handle, Handle>, std::string> make_pipe(bool child_reads) {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, nullptr, 0)) return std::unexpected(last_os_error_text());
  Handle read(read_end), write(write_end);
  HANDLE child_end = child_reads ? read_end : write_end;
  if (!SetHandleInformation(child_end, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
    return std::unexpected(last_os_error_text());
  return std::pair{std::move(read), std::move(write)};
}

// Exactly these handles are inherited, so a child never holds a pipe of a concurrent run.
class InheritList {
 public:
  explicit InheritList(std::vector<HANDLE> handles) : handles_(std::move(handles)) {}
  InheritList(const InheritList&) = delete;
  InheritList& operator=(const InheritList&) = delete;
  ~InheritList() {
    if (ready_) DeleteProcThreadAttributeList(list());
  }
  std::expected<LPPROC_THREAD_ATTRIBUTE_LIST, std::string> build() {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.assign(size / sizeof(storage_[0]) + 1, 0);
    if (!InitializeProcThreadAttributeList(list(), 1, 0, &size)) return std::unexpected(last_os_error_text());
    ready_ = true;
    if (!UpdateProcThreadAttribute(list(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                   handles_.size() * sizeof(HANDLE), nullptr, nullptr))
      return std::unexpected(last_os_error_text());
    return list();
  }

 private:
  LPPROC_THREAD_ATTRIBUTE_LIST list() { return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data()); }
  std::vector<HANDLE> handles_;
  std::vector<unsigned long long> storage_;  // keeps the list pointer-aligned
  bool ready_ = false;
};

// Reads one pipe to its end on a thread of its own. The bytes are shared with the thread, so a
// reader left behind after a time-out owns everything it touches.
// With a limit it stops once it holds more than that, closing the pipe, and says so.
class PipeReader {
 public:
  explicit PipeReader(Handle pipe, std::optional<size_t> limit = std::nullopt)
      : bytes_(std::make_shared<std::string>()), over_limit_(std::make_shared<std::atomic<bool>>(false)) {
    thread_ =
        std::thread([pipe = std::make_shared<Handle>(std::move(pipe)), bytes = bytes_, over = over_limit_, limit] {
          char buffer[65536];
          DWORD n = 0;
          while (ReadFile(pipe->get(), buffer, sizeof buffer, &n, nullptr) && n > 0) {
            bytes->append(buffer, n);
            if (limit && bytes->size() > *limit) {
              over->store(true);
              return;
            }
          }
        });
  }
  std::string finish() {
    thread_.join();
    return std::move(*bytes_);
  }
  void abandon() { thread_.detach(); }
  bool over_limit() const { return over_limit_->load(); }

 private:
  std::shared_ptr<std::string> bytes_;
  std::shared_ptr<std::atomic<bool>> over_limit_;
  std::thread thread_;
};

// Writes the given bytes to the child's standard input and closes it, without ever blocking
// the caller on a child that does not read.
std::thread start_writer(Handle pipe, std::string data) {
  return std::thread([pipe = std::make_shared<Handle>(std::move(pipe)), data = std::move(data)] {
    size_t done = 0;
    while (done < data.size()) {
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1 << 20));
      DWORD n = 0;
      if (!WriteFile(pipe->get(), data.data() + done, chunk, &n, nullptr)) break;
      done += n;
    }
  });
}

Handle open_null_device_for_child(DWORD access) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return Handle(CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
}

// The child's end of one output stream and our reading end: a pipe, or the null device alone.
struct OutputStream {
  Handle child_end;
  std::optional<Handle> our_end;
};

std::expected<OutputStream, std::string> output_stream(bool discard) {
  if (discard) {
    Handle null_device = open_null_device_for_child(GENERIC_WRITE);
    if (!null_device) return std::unexpected(last_os_error_text());
    return OutputStream{std::move(null_device), std::nullopt};
  }
  auto pipe = make_pipe(false);
  if (!pipe) return std::unexpected(pipe.error());
  return OutputStream{std::move(pipe->second), std::move(pipe->first)};
}

}  // namespace

std::expected<CapturedOutput, RunFailure> output_with_timeout(const ChildSpec& child,
                                                              std::optional<std::chrono::milliseconds> deadline) {
  auto program = resolve_program(child.program);
  if (!program) return std::unexpected(program.error());
  auto command_line = wide_command_line(*program, child.args);
  if (!command_line) return std::unexpected(command_line.error());
  auto environment = environment_block(child);
  if (!environment) return std::unexpected(other_failure(environment.error()));
  std::wstring folder;
  if (child.folder) {
    auto wide_folder = utf8_to_wide(*child.folder);
    if (!wide_folder) return std::unexpected(other_failure(wide_folder.error()));
    folder = std::move(*wide_folder);
    if (!fits_as_current_folder(folder))
      return std::unexpected(
          RunFailure{RunFailureKind::folder_too_long, "the folder has " + std::to_string(folder.size()) +
                                                          " characters; a current folder takes at most " +
                                                          std::to_string(MAX_PATH - 2)});
    // Checked here: a missing folder would make CreateProcess fail as if the program were missing.
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::unexpected(other_failure(last_os_error_text()));
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return std::unexpected(other_failure(os_error_text(ERROR_DIRECTORY)));
  }

  auto out_stream = output_stream(child.discard_output);
  if (!out_stream) return std::unexpected(other_failure(out_stream.error()));
  auto err_stream = output_stream(child.discard_output);
  if (!err_stream) return std::unexpected(other_failure(err_stream.error()));
  Handle child_stdin, stdin_writer;
  if (child.stdin_data) {
    auto in_pipe = make_pipe(true);
    if (!in_pipe) return std::unexpected(other_failure(in_pipe.error()));
    child_stdin = std::move(in_pipe->first);
    stdin_writer = std::move(in_pipe->second);
  } else {
    child_stdin = open_null_device_for_child(GENERIC_READ);
    if (!child_stdin) return std::unexpected(other_failure(last_os_error_text()));
  }
  Handle child_stdout = std::move(out_stream->child_end);
  Handle child_stderr = std::move(err_stream->child_end);

  InheritList inherit({child_stdin.get(), child_stdout.get(), child_stderr.get()});
  auto attributes = inherit.build();
  if (!attributes) return std::unexpected(other_failure(attributes.error()));

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = child_stdin.get();
  startup.StartupInfo.hStdOutput = child_stdout.get();
  startup.StartupInfo.hStdError = child_stderr.get();
  startup.lpAttributeList = *attributes;

  // Suspended until it is in the job, so that even its first child is caught by a time-out.
  DWORD flags = CREATE_NO_WINDOW | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program->c_str(), command_line->data(), nullptr, nullptr, TRUE, flags,
                      environment->empty() ? nullptr : environment->data(), child.folder ? folder.c_str() : nullptr,
                      &startup.StartupInfo, &info))
    return std::unexpected(last_error_failure());
  Handle process(info.hProcess);
  Handle thread(info.hThread);
  child_stdin.reset();
  child_stdout.reset();
  child_stderr.reset();

  // Without a job (it cannot be made, or the system refuses nesting) a time-out still ends svn.
  Handle job(CreateJobObjectW(nullptr, nullptr));
  if (job && !AssignProcessToJobObject(job.get(), process.get())) job.reset();
  if (job) set_kill_on_close(job.get(), true);
  if (ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
    auto failure = other_failure(last_os_error_text());
    TerminateProcess(process.get(), 1);
    return std::unexpected(failure);
  }
  thread.reset();
  const TrackedChild tracked(job.get(), process.get());
  const auto started = std::chrono::steady_clock::now();

  std::optional<PipeReader> out_reader, err_reader;
  if (out_stream->our_end) out_reader.emplace(std::move(*out_stream->our_end), child.output_limit);
  if (err_stream->our_end) err_reader.emplace(std::move(*err_stream->our_end));
  std::optional<std::thread> writer;
  if (child.stdin_data) writer = start_writer(std::move(stdin_writer), *child.stdin_data);
  auto abandon_helpers = [&] {
    if (out_reader) out_reader->abandon();
    if (err_reader) err_reader->abandon();
    if (writer) writer->detach();
  };

  // Past the output limit the reader has stopped and closed its pipe; the child is ended with its
  // job rather than left to notice.
  auto over_output_limit = [&] { return out_reader && out_reader->over_limit(); };
  bool ended_at_limit = false;
  if (!deadline && !child.output_limit) {
    if (WaitForSingleObject(process.get(), INFINITE) == WAIT_FAILED) {
      auto failure = other_failure(last_os_error_text());
      abandon_helpers();
      return std::unexpected(failure);
    }
  } else {
    const auto limit = deadline ? started + *deadline : std::chrono::steady_clock::time_point::max();
    for (;;) {
      if (over_output_limit()) {
        bool ended = job ? TerminateJobObject(job.get(), 1) : TerminateProcess(process.get(), 1);
        if (ended) WaitForSingleObject(process.get(), INFINITE);
        ended_at_limit = true;
        break;
      }
      auto now = std::chrono::steady_clock::now();
      if (now >= limit) {
        bool ended = job ? TerminateJobObject(job.get(), 1) : TerminateProcess(process.get(), 1);
        if (ended) WaitForSingleObject(process.get(), INFINITE);
        abandon_helpers();
        return std::unexpected(RunFailure{RunFailureKind::timed_out, "timed out"});
      }
      auto left = deadline ? std::chrono::ceil<std::chrono::milliseconds>(limit - now)
                           : std::chrono::milliseconds(poll_interval);
      DWORD wait = static_cast<DWORD>(std::min(left, std::chrono::milliseconds(poll_interval)).count());
      DWORD state = WaitForSingleObject(process.get(), wait);
      if (state == WAIT_OBJECT_0) break;
      if (state == WAIT_FAILED) {
        auto failure = other_failure(last_os_error_text());
        abandon_helpers();
        return std::unexpected(failure);
      }
    }
  }

  // The child ended on its own: what it left running outlives the job's handle, as before.
  if (job) set_kill_on_close(job.get(), false);
  DWORD code = 0;
  if (!GetExitCodeProcess(process.get(), &code)) {
    auto failure = other_failure(last_os_error_text());
    abandon_helpers();
    return std::unexpected(failure);
  }
  CapturedOutput output;
  output.exit_code = code;
  output.output_limit_reached = ended_at_limit || over_output_limit();
  if (out_reader) output.out = out_reader->finish();
  if (err_reader) output.err = err_reader->finish();
  if (writer) writer->join();
  return output;
}

void end_running_children(std::chrono::milliseconds) {
  // A console-less child has no polite way to be asked to end: its job is ended at once.
  auto& children = running_children();
  std::lock_guard lock(children.mutex);
  children.closing = true;
  for (HANDLE job : children.jobs) TerminateJobObject(job, 1);
  for (HANDLE process : children.processes) TerminateProcess(process, 1);
}

std::expected<void, std::string> spawn_detached(const std::string& program, const std::vector<std::string>& args) {
  auto resolved = resolve_program(program);
  if (!resolved) return std::unexpected(resolved.error().text);
  // CreateProcess runs a batch file as "cmd.exe /c <command line>", and cmd.exe would read
  // &, |, %, ^ and quotes inside the file name argument as its own syntax.
  if (is_batch_file(*resolved))
    return std::unexpected(
        "batch files (.bat, .cmd) cannot be used as the tool: cmd.exe would interpret characters of the file name");
  auto command_line = wide_command_line(*resolved, args);
  if (!command_line) return std::unexpected(command_line.error().text);

  // The tool shares the application's standard streams and nothing else.
  std::vector<Handle> streams;
  std::vector<HANDLE> inheritable;
  HANDLE std_handles[3] = {nullptr, nullptr, nullptr};
  const DWORD std_ids[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (int i = 0; i < 3; ++i) {
    HANDLE own = GetStdHandle(std_ids[i]);
    HANDLE copy = nullptr;
    if (own && own != INVALID_HANDLE_VALUE &&
        DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
      streams.emplace_back(copy);
      inheritable.push_back(copy);
      std_handles[i] = copy;
    }
  }
  InheritList inherit(inheritable);
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  DWORD flags = 0;
  if (!inheritable.empty()) {
    auto attributes = inherit.build();
    if (!attributes) return std::unexpected(attributes.error());
    startup.lpAttributeList = *attributes;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = std_handles[0];
    startup.StartupInfo.hStdOutput = std_handles[1];
    startup.StartupInfo.hStdError = std_handles[2];
    flags = EXTENDED_STARTUPINFO_PRESENT;
  }
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(resolved->c_str(), command_line->data(), nullptr, nullptr, !inheritable.empty(), flags, nullptr,
                      nullptr, &startup.StartupInfo, &info))
    return std::unexpected(last_os_error_text());
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return {};
}

}  // namespace velmo::os
