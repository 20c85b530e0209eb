/*
 * Runs a build function on a pthread whose stack size the caller chooses, waits for it to finish
 * and hands back what it built. The Job lives on the caller's stack and is shared with the thread
 * by pointer. That is sound only because the caller blocks in pthread_join before it reads the
 * Job. An empty result after the join means the build threw.
 */
#include "app/config_thread.hpp"

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <pthread.h>

#include "os/os_error.hpp"

namespace velmo::app {
namespace {

constexpr const char* kThreadName = "velmo-config";

struct Job {
  std::function<shell::AppContext()> build;
  std::optional<shell::AppContext> result;
};

void* thread_main(void* data) {
  auto* job = static_cast<Job*>(data);
  pthread_setname_np(pthread_self(), kThreadName);
  try {
    job->result = job->build();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "thread '%s' failed: %s\n", kThreadName, e.what());
  } catch (...) {
    std::fprintf(stderr, "thread '%s' failed with an unknown exception\n", kThreadName);
  }
  return nullptr;
}

}  // namespace

std::expected<shell::AppContext, ConfigThreadError> run_on_config_thread(std::function<shell::AppContext()> build,
                                                                         size_t stack_size) {
  Job job{std::move(build), std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // A failed stack-size setting skips thread creation and is reported as not_started, with that
  // call's error text, just as a failed create is.
  int rc = pthread_attr_setstacksize(&attr, stack_size);
  pthread_t thread;
  if (rc == 0) rc = pthread_create(&thread, &attr, &thread_main, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) return std::unexpected(ConfigThreadError{ConfigThreadFailure::not_started, os::os_error_text(rc)});
  pthread_join(thread, nullptr);
  // The thread prints its own report when it fails, so this error carries no text.
  if (!job.result) return std::unexpected(ConfigThreadError{ConfigThreadFailure::faulted, {}});
  return std::move(*job.result);
}

}  // namespace velmo::app
