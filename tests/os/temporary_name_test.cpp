/*
 * Checks that temporary_file_name builds names as prefix, process id, a dash, a decimal counter
 * and the suffix, and that 100 calls in one process give 100 different names.
 */
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "os/fs_files.hpp"

namespace {

// The start-up removal of leftovers reads the process id back from such names.
TEST(TemporaryFileName, NamesTheProcessAndNeverRepeats) {
  const std::string prefix = ".velmo-" + std::to_string(::getpid()) + "-";
  std::set<std::string> names;
  for (int i = 0; i < 100; ++i) {
    const std::string name = velmo::os::temporary_file_name(".velmo-", ".tmp");
    ASSERT_TRUE(name.starts_with(prefix) && name.ends_with(".tmp")) << name;
    // Strips the prefix and the four bytes of ".tmp" to leave only the counter digits.
    const std::string count = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    EXPECT_TRUE(!count.empty() && std::ranges::all_of(count, [](char c) { return c >= '0' && c <= '9'; })) << name;
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 100u);
  EXPECT_TRUE(velmo::os::temporary_file_name("velmo-update-", ".msi").starts_with("velmo-update-"));
}

}  // namespace
