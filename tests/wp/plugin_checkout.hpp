#pragma once
// A plugin's repository for the workflow's tests: trunk, tags and assets, checked out with the real
// svn. svn keeps its configuration (and any credential) in a folder beside the checkout, so no real
// credential store is touched.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace velmo::test {

class SvnWorkingCopy {
 public:
  explicit SvnWorkingCopy(const std::filesystem::path& base);
  const std::filesystem::path& wc() const { return wc_; }
  std::filesystem::path trunk() const { return wc_ / "trunk"; }
  // Adds every file given below trunk and commits them.
  void commit_trunk(const std::map<std::string, std::string>& files) const;
  // path relative to trunk -> item word of `svn status --xml trunk` ("unversioned", "missing", ...).
  std::map<std::string, std::string> trunk_status() const;

 private:
  // Runs svn with the arguments and this checkout's configuration folder; throws on failure.
  std::string svn(std::vector<std::string> args) const;

  std::filesystem::path base_;
  std::filesystem::path wc_;
};

}  // namespace velmo::test
