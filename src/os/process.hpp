#pragma once
// Starting child processes. One interface, one implementation per operating system
// (process_posix.cpp here, process_windows.cpp for the Windows build).
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmo::os {

// How a child is started and what it gets.
struct ChildSpec {
  // A path, or a bare name that is looked up by find_program.
  std::string program;
  // Each element reaches the child as exactly one argument.
  std::vector<std::string> args;
  // Environment changes on top of the inherited environment, applied in order:
  // a value sets the variable, nullopt removes it.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  // When set, these bytes are written to the child's standard input through a pipe,
  // which is then closed; otherwise standard input is the null device.
  std::optional<std::string> stdin_data;
  // The child's current folder; when unset it inherits ours.
  std::optional<std::string> folder;
  // When set, both output streams go to the null device and nothing is captured, so the wait
  // ends with the child's own exit: for an installer, whose children (the program it installed
  // and started, a helper of the system's) may outlive it holding whatever output it was given.
  bool discard_output = false;
  // When set, the child is ended (with its own children) as soon as more than this many bytes of
  // standard output have been read: for a caller that would refuse a larger output anyway.
  std::optional<size_t> output_limit;
};

enum class RunFailureKind {
  not_found,
  timed_out,
  // Windows: the command line would pass the 32,767 characters CreateProcessW takes, or the child's
  // folder the length a current folder may have; the child was not started.
  command_line_too_long,
  folder_too_long,
  other,
};

struct RunFailure {
  RunFailureKind kind;
  std::string text;
};

struct CapturedOutput {
  uint32_t exit_code = 0;     // 0 is success; 128+N after signal N on POSIX
  std::optional<int> signal;  // POSIX: the signal that ended the child, which then never exited itself
  std::string out;
  std::string err;
  // The child was ended at the output limit; `out` holds the first bytes only.
  bool output_limit_reached = false;
};

// Starts the child with both output streams captured and waits for it; its exit is seen as soon as
// it happens. With a deadline (on a monotonic clock) the child is ended together with its own
// children once the deadline has passed, and a failure of kind timed_out is returned.
std::expected<CapturedOutput, RunFailure> output_with_timeout(const ChildSpec& child,
                                                              std::optional<std::chrono::milliseconds> deadline);

// For shutdown: ends every child output_with_timeout is waiting for, together with its own
// children (its process group on POSIX, its job on Windows), so none outlives the application. On
// POSIX they are asked to end first (SIGTERM) and killed when still there after `grace`. Children
// started afterwards are ended at once. The waiting calls answer as for any child that was killed.
void end_running_children(std::chrono::milliseconds grace = std::chrono::seconds(1));

// Starts a program with one set of arguments, inheriting the standard streams, and never waits
// for it. Errors: the operating-system text, "program not found", "program path has no file name".
std::expected<void, std::string> spawn_detached(const std::string& program, const std::vector<std::string>& args);

// The platform's search for a bare program name (no path separator). Never the current folder.
std::optional<std::string> find_program(const std::string& name);

}  // namespace velmo::os
