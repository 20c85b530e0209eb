#pragma once
// Runner entry points for operations that need more than the decoded text.
#include <string>
#include <vector>

#include "svn/result.hpp"

namespace velmo::svn::detail {

// run_svn, but svn's standard output comes back as the bytes it wrote, undecoded.
Result<std::string> run_svn_bytes(std::vector<std::string> args);

}  // namespace velmo::svn::detail
