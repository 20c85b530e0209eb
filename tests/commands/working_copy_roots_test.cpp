// The working copies a call's paths lie in, as svn would open them: through their links.
#include <gtest/gtest.h>

#include <filesystem>

#include "commands/working_copy_roots.hpp"
#include "support/temp_folder.hpp"

namespace velmo::test {
namespace {

using namespace commands;

namespace fs = std::filesystem;

TEST(WorkingCopyRoots, APathThroughALinkBelongsToTheWorkingCopyItLeadsInto) {
  TempFolder temp;
  const fs::path base = fs::canonical(temp.path());
  const fs::path wc_a = base / "wc-a";
  const fs::path wc_b = base / "wc-b";
  for (const auto& wc : {wc_a, wc_b}) {
    fs::create_directories(wc / ".svn");
    fs::create_directories(wc / "sub");
    write_file(wc / "sub" / "f.txt", "x\n");
  }
  // A link to a subfolder of a working copy, from outside any; and a link in A into B.
  fs::create_directory_symlink(wc_a / "sub", base / "proj-sub");
  fs::create_directory_symlink(wc_b / "sub", wc_a / "linkB");
  const auto a = wc_a.string();
  const auto b = wc_b.string();
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {(base / "proj-sub").string(), {a}},
      {(base / "proj-sub" / "f.txt").string(), {a}},
      {(base / "proj-sub" / "new-file").string(), {a}},
      {(base / "proj-sub").string() + "/", {a}},
      // The link itself is a node of A; where it leads is B.
      {(wc_a / "linkB").string(), {a, b}},
      {(wc_a / "linkB" / "f.txt").string(), {b}},
      {(wc_a / "sub" / "f.txt").string(), {a}},
  };
  for (const auto& [path, roots] : cases) EXPECT_EQ(working_copy_roots({path}), roots) << path;
}

}  // namespace
}  // namespace velmo::test
