#pragma once
// Starts tests/updater/https_server.py (a throwaway CA and HTTPS on 127.0.0.1) and stops it by
// its pid. The CA is trusted only through the settings a test builds from ca_file().
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_folder.hpp"

namespace velmo::updater_test {

class LocalUpdateServer {
 public:
  // False when the server did not start.
  bool start() {
    // Nothing between the tests and 127.0.0.1.
    for (const char* var : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
      unsetenv(var);
    work_.emplace();
    int out[2];
    if (pipe(out) != 0) return false;
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      execlp("python3", "python3", VELMO_UPDATER_SERVER, work_->path().c_str(), VELMO_UPDATER_FIXTURES, (char*)nullptr);
      _exit(127);
    }
    close(out[1]);
    FILE* from_server = fdopen(out[0], "r");
    if (!from_server) return false;
    bool ok = fscanf(from_server, "%d %d", &https_port_, &http_port_) == 2;
    fclose(from_server);
    return ok;
  }

  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    work_.reset();
  }

  ~LocalUpdateServer() { stop(); }

  std::string base() const { return "https://127.0.0.1:" + std::to_string(https_port_); }
  int http_port() const { return http_port_; }
  std::string ca_file() const { return (work_->path() / "ca.pem").string(); }

 private:
  pid_t pid_ = -1;
  int https_port_ = 0;
  int http_port_ = 0;
  std::optional<velmo::test::TempFolder> work_;  // the server's certificates
};

}  // namespace velmo::updater_test
