#pragma once
// An svnserve daemon on 127.0.0.1 and a free port, serving the repositories under one folder (made when
// missing; repositories may be added later) with
// password authentication. Started by the constructor, stopped by its pid in the destructor.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.hpp"

namespace velmo::test {

struct SvnUser {
  std::string name;
  std::string password;
};

class Svnserve {
 public:
  // `realm` is the realm name of svnserve.conf; svn's store names it "<svn://127.0.0.1:PORT> REALM".
  Svnserve(const std::filesystem::path& repositories_root, std::vector<SvnUser> users, std::string realm,
           bool anonymous_read = false);
  ~Svnserve();
  Svnserve(const Svnserve&) = delete;
  Svnserve& operator=(const Svnserve&) = delete;

  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  // "svn://127.0.0.1:PORT/NAME"
  std::string url(const std::string& repository_name) const;
  // The realm text svn stores for this server.
  std::string stored_realm() const;
  // What the server logged so far: a line per command, with the user it authenticated ("-" for none).
  std::string log() const;

 private:
  TempFolder config_;
  std::string realm_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace velmo::test
