#pragma once
// Working-copy changes: commit, delete, add, revert, resolve, lock, unlock, update, cleanup.
#include <optional>
#include <string>
#include <vector>

#include "svn/result.hpp"

namespace velmo::svn {

// `depth` (svn's --depth, one of its four words) holds for every path of the run; absent or empty,
// svn commits each folder with all it holds.
TextResult svn_commit(std::vector<std::string> paths, std::string message,
                      std::optional<std::string> depth = std::nullopt);
TextResult svn_delete(std::vector<std::string> paths);
TextResult svn_add(std::vector<std::string> paths);
TextResult svn_revert(std::vector<std::string> paths, std::optional<bool> recursive);
TextResult svn_resolve(std::vector<std::string> paths, std::string accept);
TextResult svn_lock(std::vector<std::string> paths, std::optional<std::string> comment);
TextResult svn_unlock(std::vector<std::string> paths);
TextResult svn_update(std::string path);
TextResult svn_cleanup(std::string path);

}  // namespace velmo::svn
