#pragma once
// Runner entry points for operations that need more than the decoded text.
#include <optional>
#include <string>
#include <vector>

#include "svn/result.hpp"

namespace velmo::svn::detail {

// run_svn, but svn's standard output comes back as the bytes it wrote, undecoded; with `folder`,
// that is svn's current folder.
Result<std::string> run_svn_bytes(std::vector<std::string> args, const std::optional<std::string>& folder = {});

// run_svn_bytes that ends svn once its output grows past `limit` bytes, answering nullopt then.
Result<std::optional<std::string>> run_svn_bytes_within(std::vector<std::string> args, size_t limit);

struct OutputAndWarnings {
  std::string out;
  std::string err;  // what svn wrote on standard error although it succeeded (its warnings)
};

// run_svn, keeping svn's standard error of a successful run as well; both decoded.
Result<OutputAndWarnings> run_svn_with_warnings(std::vector<std::string> args);

// run_svn with `folder` as svn's current folder.
TextResult run_svn_in(std::vector<std::string> args, const std::string& folder);

// The svnmucc programs to try, each one that exists: beside the shipped svn, then on the search
// path. Empty where there is none (the Windows build ships svn alone).
std::vector<std::string> svnmucc_candidates();

// run_svn with svnmucc as the program, tried in the order given.
TextResult run_svnmucc(std::vector<std::string> args, const std::vector<std::string>& programs);

}  // namespace velmo::svn::detail
