#pragma once
// Externals under the in-memory pair. svn offers the pair to every server one run touches, so a
// run that carries it and may fetch externals (checkout, update, switch, export from a URL, copy
// from the repository into a working copy) runs with --ignore-externals; then the definitions of
// what it brought are read (those of the fetched externals' own contents too) and the externals
// are fetched with the pair in a second run only when every one of them is on the pair's server
// (a copy's come with the next update). Otherwise nothing more runs, and the answer gains a line
// naming those on other servers (a definition that cannot be read counts as one of them).
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "svn/result.hpp"
#include "svn/svn_call.hpp"

namespace velmo::svn::detail {

// Runs svn with the pair, in the first run's folder: its standard output, or its error text.
using RunWithPair = std::function<Result<std::string>(SvnCall call)>;

// Whether the call may fetch externals.
bool fetches_externals(const SvnCall& call);

// After `call` ran with "--ignore-externals" and succeeded: the output of the second run that
// fetched the externals, the note that says which were left out, or nothing when there were none.
Result<std::string> fetch_externals_on_server(const SvnCall& call, std::string_view server, const RunWithPair& run);

inline constexpr std::string_view externals_left_out_text =
    "No se han descargado las externals de otros servidores para no enviarles tu contraseña: {}.";

}  // namespace velmo::svn::detail
