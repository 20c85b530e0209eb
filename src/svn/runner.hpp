#pragma once
// The only place where svn is started. A run is one SvnCall record (svn/svn_call.hpp): the runner
// adds the stored pair where the credential rule allows it (credential_scope.hpp), gives a query
// its deadline and writes the command line. Passwords travel on the child's standard input, never
// on its command line.
#include <string>
#include <string_view>
#include <vector>

#include "svn/result.hpp"
#include "svn/svn_call.hpp"

namespace velmo::svn {

// Runs the call: its typed credentials, else the stored in-memory pair when every server its
// operands name is the pair's; a query within the queries' deadline. A run that exited with 0 (or
// stopped at its output limit) gives both streams' bytes; any other outcome is an error text.
Result<SvnOutput> run_svn(const SvnCall& call);

// run_svn's standard output as text (bytes that are not UTF-8 replaced).
TextResult run_svn_text(const SvnCall& call);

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

namespace detail {
// The svnmucc programs to try, each one that exists: beside the shipped svn, then on the search
// path. Empty where there is none (the Windows build ships svn alone).
std::vector<std::string> svnmucc_candidates();
}  // namespace detail

}  // namespace velmo::svn
