/*
 * Runs svnserve as a child process on a loopback port. The constructor writes a passwd file and
 * svnserve.conf into a private temp folder, starts the daemon, and waits until it accepts
 * connections before returning. Helpers pick a port by binding port 0, probe it with connect, and
 * spawn the program with stdin and stdout on /dev/null. The destructor sends SIGTERM and reaps the
 * child. url and stored_realm build their text from the chosen port.
 */
#include "support/svnserve.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace velmo::test {
namespace {

// Binding port 0 lets the kernel pick an unused port, which getsockname reads back. The socket is
// closed before svnserve binds, so another process can take the port in between; the constructor's
// retries cover that case.
int free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("no free port");
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

// A successful connect means svnserve is listening; the probe connection is closed at once either
// way.
bool accepts_connections(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

pid_t spawn(std::vector<std::string> argv) {
  std::vector<char*> pointers;
  for (auto& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only stdin and stdout are redirected; stderr stays shared with the test process.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // posix_spawnp searches PATH for the program and hands the child the current environment.
  const int rc = ::posix_spawnp(&pid, argv.front().c_str(), &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + argv.front());
  return pid;
}

}  // namespace

Svnserve::Svnserve(const std::filesystem::path& repositories_root, std::vector<SvnUser> users, std::string realm,
                   bool anonymous_read)
    : realm_(std::move(realm)) {
  // Repositories may be created under the root after the server has started.
  std::filesystem::create_directories(repositories_root);
  std::string passwd = "[users]\n";
  for (const auto& user : users) passwd += user.name + " = " + user.password + "\n";
  write_file(config_ / "passwd", passwd);
  write_file(config_ / "svnserve.conf", "[general]\nanon-access = " + std::string(anonymous_read ? "read" : "none") +
                                            "\nauth-access = write\npassword-db = " + (config_ / "passwd").string() +
                                            "\nrealm = " + realm_ + "\n");
  // A port can be taken between choosing and binding it: try a few.
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = free_port();
    pid_ = spawn({"svnserve", "-d", "--foreground", "--listen-host", "127.0.0.1", "--listen-port",
                  std::to_string(port_), "-r", repositories_root.string(), "--config-file",
                  (config_ / "svnserve.conf").string(), "--log-file", (config_ / "log").string()});
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < give_up) {
      int status = 0;
      // A child that already exited, for example because the port was taken, is reaped here. The
      // attempt then ends early with pid_ at -1, so no kill follows.
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      if (accepts_connections(port_)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A server that is still running but never answered within ten seconds is killed and reaped
    // before the next port is tried.
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  // Reached only after all five attempts failed.
  throw std::runtime_error("svnserve did not start");
}

Svnserve::~Svnserve() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

std::string Svnserve::url(const std::string& repository_name) const {
  return "svn://127.0.0.1:" + std::to_string(port_) + "/" + repository_name;
}

std::string Svnserve::log() const {
  std::error_code ec;
  // Until svnserve writes its first line the log file may not exist, and the result is then an
  // empty string rather than an exception.
  if (!std::filesystem::exists(config_ / "log", ec)) return {};
  return read_file_bytes(config_ / "log");
}

std::string Svnserve::stored_realm() const { return "<svn://127.0.0.1:" + std::to_string(port_) + "> " + realm_; }

}  // namespace velmo::test
