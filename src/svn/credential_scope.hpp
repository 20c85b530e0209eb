#pragma once
// The rule that keeps the in-memory credential pair to the one server it was given for. A pair
// carries its server ("scheme://host:port"); a run gets it only when every server its operands
// name is that server: a URL operand by its own host, a working-copy operand by the repository of
// its working copy. file:// never names a server, so it never gets a pair.
//
// svn itself offers the pair to every server one run touches, an svn:externals on another host
// included; this rule can only choose which runs carry it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "svn/svn_call.hpp"

namespace velmo::svn::detail {

// "scheme://host:port" of a URL, lower case, with the scheme's default port written out (svn 3690,
// http 80, https 443, svn+ssh 22) and any "user@" left out. No value for file:// URLs, "^/" and
// anything else that names no host.
std::optional<std::string> url_server(std::string_view url);

// Whether the call may carry the pair given for `server` (a url_server form; empty: no server, so
// no run): its operands, its targets and a checkout's destination that svn would take for a URL,
// each read as svn reads it (svnmucc takes its URLs as written, svn cuts a peg revision off first).
// Relative operands are read from the call's folder, or from the process's current folder. A
// working copy's repository is looked up once per working-copy root and kept.
bool run_may_carry_pair(std::string_view server, const SvnCall& call);

// After a run that may point a working copy at another repository (switch, relocate, checkout):
// forgets the repositories kept for the working copies its local operands lie in or hold.
void forget_changed_repositories(const SvnCall& call);

namespace testing {
// Forgets every kept repository root.
void forget_repository_roots();
// How many working-copy roots are kept (never more than kept_roots_limit).
std::size_t kept_repository_roots();
inline constexpr std::size_t kept_roots_limit = 64;
}  // namespace testing

}  // namespace velmo::svn::detail
