#pragma once
// A stand-in for svn, for what the real one cannot show: chosen output bytes, exit codes, runs that
// hang, and children left behind. Every run records its arguments, environment and standard input.
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmo::test {

struct FakeSvnBehaviour {
  std::string out;  // bytes written to standard output
  std::string err;  // bytes written to standard error
  int exit_code = 0;
  int sleep_seconds = 0;     // sleeps after writing, before exiting
  bool leave_child = false;  // starts a 60 s "sleep" that keeps both output pipes open

  FakeSvnBehaviour& prints(std::string bytes) {
    out = std::move(bytes);
    return *this;
  }
  FakeSvnBehaviour& complains(std::string bytes) {
    err = std::move(bytes);
    return *this;
  }
  FakeSvnBehaviour& exits_with(int code) {
    exit_code = code;
    return *this;
  }
  FakeSvnBehaviour& sleeps(int seconds) {
    sleep_seconds = seconds;
    return *this;
  }
  FakeSvnBehaviour& leaves_child() {
    leave_child = true;
    return *this;
  }
};
inline FakeSvnBehaviour fake_run() { return {}; }

struct FakeSvnCall {
  std::vector<std::string> args;           // the arguments after the program name
  std::map<std::string, std::string> env;  // the whole environment it saw
  std::string stdin_data;                  // everything it read from standard input
};

class FakeSvn {
 public:
  // Writes the script to folder/bin/svn (the folder must exist and stay while the fake is used).
  explicit FakeSvn(const std::filesystem::path& folder, FakeSvnBehaviour behaviour = {});
  void set(const FakeSvnBehaviour& behaviour);

  std::string program() const { return (folder_ / "bin" / "svn").string(); }
  std::string bin_folder() const { return (folder_ / "bin").string(); }
  std::vector<FakeSvnCall> calls() const;
  FakeSvnCall last_call() const;  // throws when it never ran
  // The pid of the child the last run left behind, when it left one.
  std::optional<pid_t> left_child() const;

 private:
  std::filesystem::path folder_;
};

// True while a process with this pid exists and is not a zombie.
bool process_alive(pid_t pid);

}  // namespace velmo::test
