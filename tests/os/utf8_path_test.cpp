#include "os/utf8_path.hpp"

#include <gtest/gtest.h>

namespace {

using velmo::os::path_from_utf8;
using velmo::os::utf8_from_path;

TEST(Utf8Path, Utf8NamesComeBackUnchanged) {
  for (const std::string text : {"", "a/b.txt", "ñandú/café €.php", " lead/trail "}) {
    EXPECT_EQ(utf8_from_path(path_from_utf8(text)), text) << text;
  }
}

// A POSIX name is any bytes: those that are not UTF-8 read as U+FFFD, so the text stays UTF-8.
TEST(Utf8Path, BytesThatAreNotUtf8BecomeTheReplacementCharacter) {
  EXPECT_EQ(utf8_from_path(std::filesystem::path("caf\xE9/x\xFF\xFE.txt")), "caf\uFFFD/x\uFFFD\uFFFD.txt");
}

}  // namespace
