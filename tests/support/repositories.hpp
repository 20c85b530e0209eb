#pragma once
// Real Subversion repositories and working copies for tests.
#include <filesystem>
#include <string>
#include <vector>

namespace velmo::test {

// Creates a repository with svnadmin at `folder` and returns its file:// URL.
std::string make_repository(const std::filesystem::path& folder);

// Checks out `url` into `dir` with the real svn (non-interactive); throws on failure.
void checkout(const std::string& url, const std::filesystem::path& dir);

// Runs the real svn with the arguments (and "--non-interactive" added); throws on failure.
std::string svn(std::vector<std::string> args);

// A repository at root/repo with a working copy at root/wc, for the common case.
struct RepositoryWithCheckout {
  std::string url;
  std::filesystem::path wc;
};
RepositoryWithCheckout make_repository_with_checkout(const std::filesystem::path& root);

}  // namespace velmo::test
