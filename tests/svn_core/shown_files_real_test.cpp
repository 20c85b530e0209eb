// What the diffs are given of a file: read_file and svn_cat with and without "detect", against real
// files and a real repository. Large files are sparse on disk and made of NUL bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "commands/local_files.hpp"
#include "support/repositories.hpp"
#include "support/scoped_home.hpp"
#include "svn/file_cat.hpp"
#include "svn/queries.hpp"
#include "svn/runner_testing.hpp"

namespace velmo::test {
namespace {

using namespace commands;

using namespace svn;

constexpr uint64_t mib = 1024 * 1024;
const std::string latin1_base = "a\xF1o ni\xF1o\n";              // "año niño" in ISO-8859-1
const std::string latin1_local = "a\xF1o ni\xF1o coraz\xF3n\n";  // "año niño corazón"
const std::string png = std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);

void make_sparse_file(const std::filesystem::path& file, uint64_t size) {
  write_file(file, "");
  std::filesystem::resize_file(file, size);
}

ShownFile text(std::string t, std::string encoding) {
  return ShownFile{ShownKind::text, std::move(encoding), std::move(t)};
}
ShownFile binary() { return ShownFile{ShownKind::binary, std::nullopt, {}}; }
ShownFile too_large(std::string notice) { return ShownFile{ShownKind::too_large, std::nullopt, std::move(notice)}; }

::testing::AssertionResult same_shown(const Result<ShownFile>& got, const ShownFile& expected) {
  if (!got) return ::testing::AssertionFailure() << "failed: " << got.error();
  if (got->kind == expected.kind && got->encoding == expected.encoding && got->text == expected.text)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "kind " << static_cast<int>(got->kind) << ", encoding "
                                       << got->encoding.value_or("(none)") << ", text \"" << got->text << "\"";
}

TEST(ShownFiles, ReadFileTellsTextEncodingAndBinaryApartFromOneRead) {
  TempFolder temp;
  const std::pair<std::string, ShownFile> cases[] = {
      {"ñandú\n", text("ñandú\n", "utf-8")},
      {"", text("", "utf-8")},
      {latin1_local, text("año niño corazón\n", "windows-1252")},
      {"\x80 \x9F", text("€ Ÿ", "windows-1252")},
      {png, binary()},
      {std::string("texto\0con NUL", 13), binary()},
      {"byte \x81 sin car\xE1"
       "cter",
       binary()},  // 0x81 has no character in Windows-1252
  };
  int i = 0;
  for (const auto& [bytes, expected] : cases) {
    const auto file = temp / ("f" + std::to_string(i++));
    write_file(file, bytes);
    EXPECT_TRUE(same_shown(read_file_shown(file.string()), expected)) << bytes;
  }
  // The plain read is unchanged for its callers: UTF-8 or a failure.
  write_file(temp / "latin1", latin1_local);
  EXPECT_FALSE(read_file((temp / "latin1").string()));
  const auto missing = (temp / "missing").string();
  EXPECT_EQ(read_file_shown(missing),
            std::unexpected("No se pudo leer " + missing + ": No such file or directory (os error 2)"));
}

TEST(ShownFiles, AFileAboveTheLimitIsRefusedUnreadWithItsSize) {
  TempFolder temp;
  const auto huge = temp / "huge.bin";
  make_sparse_file(huge, 65 * mib);
  const std::string notice = "El archivo ocupa 65 MB; ábrelo con la herramienta externa.";
  EXPECT_EQ(read_file(huge.string()), std::unexpected(notice));
  EXPECT_TRUE(same_shown(read_file_shown(huge.string()), too_large(notice)));
  // Up to the limit the file is read (NUL bytes: binary).
  const auto at_limit = temp / "at-limit.bin";
  make_sparse_file(at_limit, shown_file_limit);
  EXPECT_TRUE(same_shown(read_file_shown(at_limit.string()), binary()));
  EXPECT_EQ(too_large_text(std::nullopt), "El archivo ocupa más de 64 MB; ábrelo con la herramienta externa.");
}

class RealShownCat : public ::testing::Test {
 protected:
  void SetUp() override {
    svn::testing::clear_runner_overrides();
    repo = make_repository_with_checkout(temp.path());
  }
  std::string wc(const std::string& name) const { return (repo.wc / name).string(); }
  void commit_file(const std::string& name, const std::string& bytes) {
    write_file(repo.wc / name, bytes);
    svn({"add", "--", wc(name)});
    svn({"commit", "-m", "add " + name, "--", wc(name)});
  }

  ScopedHome home;
  TempFolder temp;
  RepositoryWithCheckout repo;
};

TEST_F(RealShownCat, TheBaseIsTextInItsEncodingOrBinaryByItsBytesOrItsMimeType) {
  commit_file("latin1.txt", latin1_base);
  write_file(repo.wc / "latin1.txt", latin1_local);
  commit_file("logo.png", png);
  commit_file("marked.txt", "texto\n");
  svn({"propset", "svn:mime-type", "application/octet-stream", "--", wc("marked.txt")});
  commit_file("page.html", "<p>hola</p>\n");
  svn({"propset", "svn:mime-type", "text/html", "--", wc("page.html")});

  EXPECT_TRUE(same_shown(svn_cat_shown(wc("latin1.txt"), std::nullopt), text("año niño\n", "windows-1252")));
  EXPECT_TRUE(same_shown(svn_cat_shown(wc("logo.png"), std::nullopt), binary()));
  EXPECT_TRUE(same_shown(svn_cat_shown(wc("marked.txt"), std::nullopt), binary()));
  EXPECT_TRUE(same_shown(svn_cat_shown(wc("page.html"), std::nullopt), text("<p>hola</p>\n", "utf-8")));
  // No base: the failure stays a failure (the diff shows that side empty).
  write_file(repo.wc / "new.txt", "nuevo\n");
  EXPECT_FALSE(svn_cat_shown(wc("new.txt"), std::nullopt));
  // The plain cat still answers svn's bytes as UTF-8 text, invalid bytes replaced.
  EXPECT_EQ(svn_cat(wc("latin1.txt"), std::nullopt), "a\uFFFDo ni\uFFFDo\n");
}

TEST_F(RealShownCat, ABaseAboveTheLimitEndsSvnCatAndIsAnsweredWithItsSize) {
  make_sparse_file(repo.wc / "huge.bin", 65 * mib);
  svn({"add", "--", wc("huge.bin")});
  // svn marks the added file binary by its content; without the mark the size alone decides.
  svn({"propdel", "svn:mime-type", "--", wc("huge.bin")});
  svn({"commit", "-m", "huge", "--", wc("huge.bin")});
  const std::string notice = "El archivo ocupa 65 MB; ábrelo con la herramienta externa.";
  EXPECT_EQ(svn_cat(wc("huge.bin"), std::nullopt), std::unexpected(notice));
  EXPECT_TRUE(same_shown(svn_cat_shown(repo.url + "/huge.bin", std::nullopt), too_large(notice)));
  // With a revision the listing's size would be of another revision: the notice says "más de 64".
  EXPECT_EQ(svn_cat(wc("huge.bin"), "1"),
            std::unexpected(std::string("El archivo ocupa más de 64 MB; ábrelo con la herramienta externa.")));
}

}  // namespace
}  // namespace velmo::test
