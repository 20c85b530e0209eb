#pragma once
// The configuration thread: a pthread with an exact 8 MiB stack (std::thread cannot set one).
#include <cstddef>
#include <expected>
#include <functional>
#include <string>

#include "shell/context.hpp"

namespace velmo::app {

inline constexpr size_t kConfigThreadStack = 8 * 1024 * 1024;

enum class ConfigThreadFailure { not_started, faulted };

struct ConfigThreadError {
  ConfigThreadFailure kind;
  std::string text;  // the operating system's error when the thread could not be started
};

// Runs build on the configuration thread and waits for it. A fault inside build is reported on
// standard error as the thread's own report and comes back as `faulted`.
std::expected<shell::AppContext, ConfigThreadError> run_on_config_thread(std::function<shell::AppContext()> build,
                                                                         size_t stack_size = kConfigThreadStack);

}  // namespace velmo::app
