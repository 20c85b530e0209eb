#pragma once
// The only place where svn is started. Argument lists put the subcommand and its options first,
// then "--", then the operands, so data never reads as an option; credentials are inserted
// before the "--". Passwords travel on the child's standard input, never on its command line.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "svn/result.hpp"

namespace velmo::svn {

struct Credentials {
  std::string username;
  // Absent: only "--username" is passed and svn asks nothing (runs are non-interactive).
  std::optional<std::string> password;
};

// Runs svn with the stored in-memory credentials (when the list starts with a subcommand and every
// server its operands name is the pair's, see credential_scope.hpp) and the deadline of the
// read-only queries.
TextResult run_svn(std::vector<std::string> args);

// Like run_svn, but with credentials the user typed for this one run; the stored pair is not added.
TextResult run_svn_with_credentials(std::vector<std::string> args, Credentials typed);

// Runs svn in a fixed C.UTF-8 locale, without credentials and without a deadline.
TextResult run_svn_c_locale(std::vector<std::string> args);

// The ordered list of programs to try: the shipped svn when registered, then "svn".
std::vector<std::string> svn_candidates();

// Stores the path of the shipped svn under the resource folder when that file exists (set once).
void register_resource_svn(const std::string& resource_folder);

// Replaces or (with an empty user name) clears the in-memory credentials. `server` is the
// "scheme://host:port" (or any URL of it) the pair was given for; a pair without one, or with one
// that names no host (file://), goes with no run.
EmptyResult svn_set_credentials(std::string username, std::string password, std::string_view server = {});

// The installed svn version, trimmed.
TextResult svn_check();

}  // namespace velmo::svn
