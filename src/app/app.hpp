#pragma once
// Start-up: the process entry hands over to app_main, which describes Velmo to the shell, has the
// configuration built on a thread of its own and gives the main thread to the shell for good.
#include <expected>
#include <functional>
#include <string>

#include "shell/shell.hpp"

namespace velmo::app {

void app_main();

[[noreturn]] void run();

// run() with another way to build the context (tests use it to make start-up fail on purpose).
[[noreturn]] void run_with(std::function<shell::AppContext()> build);

// The body of the configuration thread: build_context, once.
shell::AppContext context_thread_main();

// Registers the svn shipped under the resource folder; a folder that cannot be resolved is ignored.
std::expected<void, std::string> setup_hook(shell::AppHandle& app);

// From here on an exception that escapes on any thread ends the process with exit code 101 and
// a line on standard error, never with the run-time's own abort status.
void exit_101_on_uncaught_exceptions();

// Limits the C library's allocator to a few arenas, before any other thread starts (app_main
// does it first; a no-op where the allocator has no such setting).
void keep_allocator_arenas_few();

// Exit code of every start-up failure before the event loop runs.
inline constexpr int kStartupFailureExit = 101;

}  // namespace velmo::app
