#pragma once
// The working copies a call changes, named by their root folders.
#include <string>
#include <vector>

namespace velmo::commands {

// The roots of the working copies that hold the paths: for each path, the nearest folder, the path
// itself or one above it, that has a ".svn" folder, looked for once the links of the path are
// resolved (a path that is itself a link gives the roots of the link's folder and of its target),
// made canonical so that every spelling of one working copy gives one text. URLs and paths outside
// any working copy give nothing. Sorted, each root once. Paths in one folder cost one search
// between them.
std::vector<std::string> working_copy_roots(const std::vector<std::string>& paths);

}  // namespace velmo::commands
