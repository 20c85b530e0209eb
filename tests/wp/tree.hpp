#pragma once
// Small helpers for real folders in tests: a temp folder that cleans up after itself, files and
// links made by relative path, a byte-for-byte picture of a tree, and svn run with a private HOME.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace wp_test {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  fs::path operator/(const std::string& relative) const { return path_ / relative; }

 private:
  fs::path path_;
};

// Writes a file, creating its folders.
void write_file(const fs::path& root, const std::string& relative, const std::string& content = "x");
// Writes each "path" with its content; a path ending in '/' makes an empty folder.
void write_tree(const fs::path& root, const std::map<std::string, std::string>& files);
std::string read_file(const fs::path& path);
void make_link(const fs::path& target, const fs::path& link);
// A Unix socket file at `path` (bound, then closed: the file stays).
void make_socket(const fs::path& path);

// Every entry below the root (links not followed): kind, bytes of files, targets of links.
using Picture = std::map<std::string, std::string>;
Picture snapshot(const fs::path& root);

// For EXPECT_PRED_FORMAT2: a failure lists only what differs (entries on one side only, entries
// whose kind or content differ, long contents by size and first differing byte), not both trees.
::testing::AssertionResult SameTree(const char* a_text, const char* b_text, const Picture& a, const Picture& b);
#define EXPECT_SAME_TREE(a, b) EXPECT_PRED_FORMAT2(::wp_test::SameTree, a, b)

// Quotes a text for the shell.
std::string quote(const std::string& text);

// A repository with trunk, tags and assets, checked out; svn runs with HOME and its
// configuration folder inside the temp folder, so no real credential store is touched.
class SvnWorkingCopy {
 public:
  explicit SvnWorkingCopy(const fs::path& base);
  const fs::path& wc() const { return wc_; }
  fs::path trunk() const { return wc_ / "trunk"; }
  // Runs "svn ARGS" (ARGS already quoted) in the working copy and returns its standard output.
  std::string svn(const std::string& args) const;
  // Adds every file given below trunk and commits them.
  void commit_trunk(const std::map<std::string, std::string>& files) const;
  // path relative to trunk -> item word of `svn status --xml trunk` ("unversioned", "missing", ...).
  std::map<std::string, std::string> trunk_status() const;

 private:
  fs::path base_;
  fs::path wc_;
};

}  // namespace wp_test
