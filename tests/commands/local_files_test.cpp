/*
 * Checks read_file and open_in_tool from the caller's side. read_file returns the bytes unchanged
 * when they are valid UTF-8, and otherwise returns "No se pudo leer <path>: <reason>". It turns
 * away pipes and devices at once instead of blocking on them. open_in_tool starts the program
 * without waiting for it, and when it fails, its message quotes the command exactly as it was
 * passed.
 */
#include "commands/local_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "support/temp_folder.hpp"

namespace velmo::test {
namespace {

using namespace commands;

TEST(ReadFile, GivesTheBytesUnchangedWhenTheyAreUtf8) {
  TempFolder temp;
  const std::pair<std::string, std::string> files[] = {
      {"empty", ""}, {"bom", "\xEF\xBB\xBFhola\r\nmundo\r\n"}, {"plain", "ñandú\n"}};
  for (const auto& [name, content] : files) {
    write_file(temp / name, content);
    EXPECT_EQ(read_file((temp / name).string()), content) << name;
  }
}

TEST(ReadFile, RefusesOtherEncodingsAndMissingFiles) {
  TempFolder temp;
  const auto latin1 = (temp / "latin1.txt").string();
  write_file(latin1, "caf\xE9\n");
  // A lone \xE9 byte is not a UTF-8 sequence, so the decoder's message follows the path.
  EXPECT_EQ(read_file(latin1), std::unexpected("No se pudo leer " + latin1 + ": stream did not contain valid UTF-8"));
  const auto missing = (temp / "missing.txt").string();
  EXPECT_EQ(read_file(missing),
            std::unexpected("No se pudo leer " + missing + ": No such file or directory (os error 2)"));
  // The folder itself is read as a path, so the OS error for a directory comes through with its
  // code.
  EXPECT_EQ(read_file(temp.path().string()),
            std::unexpected("No se pudo leer " + temp.path().string() + ": Is a directory (os error 21)"));
}

// A named pipe would hold the worker until some writer came, and /dev/zero never ends: both fail at
// once. A writer is opened on the pipe after the wait, so a hanging read still lets the test end.
TEST(ReadFile, RefusesPipesAndDevicesAtOnce) {
  TempFolder temp;
  const auto fifo = temp / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto zero = temp / "zero-link";
  std::filesystem::create_symlink("/dev/zero", zero);
  for (const auto& path : {fifo.string(), zero.string()}) {
    // The shared_ptr keeps the promise alive for the detached thread even if the loop moves on
    // before it answers.
    auto answer = std::make_shared<std::promise<svn::TextResult>>();
    auto settled = answer->get_future();
    std::thread([answer, path] { answer->set_value(read_file(path)); }).detach();
    const bool in_time = settled.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!in_time) {
      if (path == fifo.string()) ::close(::open(fifo.c_str(), O_WRONLY));
      settled.wait();
    }
    EXPECT_TRUE(in_time) << path;
    EXPECT_EQ(settled.get(), std::unexpected("No se pudo leer " + path + ": no es un archivo normal"));
  }
}

TEST(OpenInTool, FailuresNameTheCommandAsGiven) {
  // An empty command and one ending in a backslash both lack a file name, and the message keeps
  // the command verbatim, shown as '' for the empty one.
  EXPECT_EQ(open_in_tool("", "x"), std::unexpected(std::string("No se pudo lanzar '': program path has no file name")));
  EXPECT_EQ(open_in_tool("tools\\", "x"),
            std::unexpected(std::string("No se pudo lanzar 'tools\\': program path has no file name")));
  // The " --wait" part stays inside the quoted name in the message.
  EXPECT_EQ(open_in_tool("velmo-no-editor --wait", "x"),
            std::unexpected(std::string("No se pudo lanzar 'velmo-no-editor --wait': program not found")));
  EXPECT_EQ(
      open_in_tool("/nonexistent/editor", "x"),
      std::unexpected(std::string("No se pudo lanzar '/nonexistent/editor': No such file or directory (os error 2)")));
}

TEST(OpenInTool, StartsTheToolWithThePathAsItsOneArgumentAndDoesNotWait) {
  TempFolder temp;
  const auto tool = temp / "tool";
  const auto seen = temp / "seen";
  // The script writes its argument count and first argument to a temporary file and renames it, so
  // "seen" only ever appears complete; then it sleeps 3 s and exits with 3.
  write_file(tool, "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + seen.string() + ".tmp'\nmv '" + seen.string() +
                       ".tmp' '" + seen.string() + "'\nsleep 3\nexit 3\n");
  ::chmod(tool.c_str(), 0755);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(open_in_tool(tool.string(), "a & b.txt"));
  // Returning in under 2 s while the script sleeps 3 s shows the call does not wait, and the later
  // exit code 3 is not treated as a failure.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // Polls for at most 250 × 20 ms = 5 s for the rename to land.
  for (int i = 0; i < 250 && !std::filesystem::exists(seen); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // "1|a & b.txt" means exactly one argument, with the spaces and the ampersand neither split nor
  // interpreted.
  EXPECT_EQ(read_file_bytes(seen), "1|a & b.txt");
}

}  // namespace
}  // namespace velmo::test
