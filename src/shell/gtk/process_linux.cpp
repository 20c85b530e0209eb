/*
 * Reads this process's own command line from /proc/self/cmdline and starts the running executable
 * again with it, detached through GLib; spawn_self_again takes its arguments from own_command_line
 * but its program from running_executable.
 */
#include "shell/gtk/process_linux.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <glib.h>

#include "os/running_executable.hpp"

namespace velmo::shell::gtk {

std::vector<std::string> own_command_line() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  size_t start = 0;
  // Each argument ends in a NUL, so bytes after the last NUL are dropped, and an unreadable file
  // gives an empty list.
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i] == '\0') {
      args.emplace_back(all, start, i - start);
      start = i + 1;
    }
  }
  return args;
}

std::expected<void, std::string> spawn_self_again() {
  auto exe = os::running_executable();
  if (!exe) return std::unexpected(exe.error());
  std::string program = exe->string();
  auto args = own_command_line();
  std::vector<char*> argv;
  // argv points into program and args, which must stay alive until g_spawn_async returns.
  argv.push_back(program.data());
  // Starts at 1 so the executable's path replaces argv[0].
  for (size_t i = 1; i < args.size(); ++i) argv.push_back(args[i].data());
  argv.push_back(nullptr);
  GError* error = nullptr;
  if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error)) {
    std::string text = error->message;
    g_error_free(error);
    return std::unexpected(text);
  }
  return {};
}

}  // namespace velmo::shell::gtk
