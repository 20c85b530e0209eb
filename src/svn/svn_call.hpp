#pragma once
// One run of svn (or svnmucc) as a record: what the operation asks for, kept apart by role, so the
// runner reads the credential rule and the deadline from the record itself. The runner writes the
// command line as the subcommand, its options, the targets file (when the targets are long), the
// credentials, then "--" and the operands: data never reads as an option, and credentials never
// follow the marker.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace velmo::svn {

// A list of command-line words: options, operands, targets.
using Args = std::vector<std::string>;

struct Credentials {
  std::string username;
  // Absent: only "--username" is passed and svn asks nothing (runs are non-interactive).
  std::optional<std::string> password;
};

// A read-only query is ended after the queries' deadline (300 s); anything else, a change above
// all, may take as long as it needs.
enum class RunKind { query, change };

// svnmucc reads its URLs as written (no peg revision) and knows no "^/".
enum class Program { svn, svnmucc };

struct SvnCall {
  std::string subcommand = {};  // empty: options alone ("--version"), which never carry credentials
  std::vector<std::string> options = {};
  // The operands after "--", in this order on the command line. `leading_values` name nothing svn
  // contacts a server for (a property's name and value, a patch file, svnmucc's revision);
  // `operands` are the paths and URLs the credential rule reads; `targets` is a selection of
  // literal targets that travels in a "--targets" file when it is long (svn/operands.hpp), read by
  // the rule like operands; `destination` is a checkout's or an export's local folder, read by the
  // rule only when svn would take it for a URL.
  std::vector<std::string> leading_values = {};
  std::vector<std::string> operands = {};
  std::vector<std::string> targets = {};
  std::optional<std::string> destination = {};

  RunKind kind = RunKind::change;
  // Typed for this one run: they replace the stored pair (svn would take the last "--username").
  std::optional<Credentials> credentials = {};
  std::optional<std::string> folder = {};        // svn's current folder; absent: the process's
  std::optional<std::size_t> output_limit = {};  // svn is ended once its output grows past it
  Program program = Program::svn;
  // svn's messages in C.UTF-8, for listings read by their English field names: such a run never
  // carries credentials and has no deadline.
  bool c_locale = false;
};

// A run that succeeded (or stopped at its output limit): both streams' bytes, undecoded.
struct SvnOutput {
  std::string out;
  std::string err;  // what svn wrote on standard error although it succeeded (its warnings)
  bool output_limit_reached = false;
};

}  // namespace velmo::svn
