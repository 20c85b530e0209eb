// The process's start-up, in the order the shell expects it: description (setup hook, services,
// dispatcher), the configuration built on its own thread, the application built, the loop run.
// Every failure before the loop ends the process with exit code 101 and a line on standard error.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/app.hpp"
#include "app/build_context.hpp"
#include "app/config_thread.hpp"
#include "app/platform_services.hpp"
#include "commands/dispatcher.hpp"
#include "commands/task_pool.hpp"
#include "os/private_file.hpp"
#include "os/process.hpp"
#include "svn/runner.hpp"

namespace velmo::app {
namespace {

[[noreturn]] void fail_startup(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(nullptr);
  std::_Exit(kStartupFailureExit);
}

// Any exception that escapes, on any thread, ends the process with the start-up failure code
// rather than the run-time's own abort status.
[[noreturn]] void on_terminate() {
  std::string what = "unknown exception";
  if (auto current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
  }
  fail_startup("velmo: fatal error: " + what);
}

}  // namespace

shell::AppContext context_thread_main() { return build_context(); }

std::expected<void, std::string> setup_hook(shell::AppHandle& app) {
  if (auto folder = app.resource_folder()) svn::register_resource_svn(*folder);
  return {};
}

void run_with(std::function<shell::AppContext()> build) {
  shell::AppDescription description;
  description.setup(&setup_hook);
  register_platform_services(description);
  // The pool lives as long as the process: run never returns, and at exit running commands are
  // left to end with the process, unanswered.
  auto pool =
      std::make_shared<commands::TaskPool>(commands::TaskPool::default_size(), commands::TaskPool::OnDestroy::abandon);
  // What an earlier run that was ended during svn's run left behind.
  os::remove_private_file_leftovers();
  description.dispatcher(
      [pool](shell::Invocation invocation) { return commands::invoke_handler(std::move(invocation), *pool); });
  // Commands still running are left unanswered, but the svn they started must not outlive the
  // application (in its own session it would go on, possibly hung on a server, for good).
  description.on_exit([] { os::end_running_children(); });

  auto context = run_on_config_thread(std::move(build));
  if (!context) {
    if (context.error().kind == ConfigThreadFailure::not_started)
      fail_startup("velmo: unable to create thread with 8MiB stack: " + context.error().text);
    fail_startup("velmo: failed to create the generated configuration");
  }

  auto app = shell::build(std::move(description), std::move(*context));
  if (!app) fail_startup("velmo: error while running the application: " + app.error());
  std::move(*app).run();
}

void run() { run_with(&context_thread_main); }

void exit_101_on_uncaught_exceptions() { std::set_terminate(&on_terminate); }

void keep_allocator_arenas_few() {
#if defined(__GLIBC__)
  // glibc gives each thread that allocates an arena of its own (up to eight per core), and what
  // is freed in an arena stays with it. The pool's threads each build answers of several MB of
  // JSON, so each refresh of a large working copy left another arena's worth resident until
  // every thread had one. Two arenas keep the process flat across refreshes.
  mallopt(M_ARENA_MAX, 2);
#endif
}

void app_main() {
  keep_allocator_arenas_few();
  exit_101_on_uncaught_exceptions();
  try {
    run();
  } catch (const std::exception& e) {
    fail_startup(std::string("velmo: error while running the application: ") + e.what());
  } catch (...) {
    fail_startup("velmo: error while running the application");
  }
}

}  // namespace velmo::app
