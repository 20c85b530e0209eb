// Plan paths on Windows: ':' names a drive or a stream, and ".svn" is found whatever its letter
// case and with trailing dots or spaces, so all of these are refused before anything is written.
#include <gtest/gtest.h>

#include "wp/sync.hpp"

namespace {

TEST(SafeJoinWindows, RefusesDrivesStreamsAndTheAdministrativeFolder) {
  const std::filesystem::path base = L"C:\\wc\\trunk";
  for (const std::string path : {"C:x", "a:b", "a/b.txt:stream", "a\\b", ".svn/wc.db", ".SVN/wc.db", ".svn./wc.db",
                                 "a/.Svn /x", ".svn", "../x"}) {
    EXPECT_EQ(velmo::wp::safe_join(base, path).error(), "Ruta rechazada: " + path) << path;
  }
  EXPECT_EQ(velmo::wp::safe_join(base, "b 12.30.txt").value(), base / L"b 12.30.txt");
  EXPECT_EQ(velmo::wp::safe_join(base, ".svnignore/x").value(), base / L".svnignore" / L"x");
}

}  // namespace
