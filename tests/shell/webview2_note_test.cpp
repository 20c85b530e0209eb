// The WebView2 interface identifiers the Windows shell declares (tests/windows/webview2_identifiers.inc,
// checked against webview2_com.hpp by the Windows tests) against the note the declarations come
// from, which lies beside the checkout (shared/notes/windows-webview2.md) and is not part of the
// repository: without it there is nothing to compare and the test is skipped.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace velmo {
namespace {

constexpr const char* kNote = VELMO_SHARED_NOTES "/windows-webview2.md";

struct Named {
  std::string name;
  std::string text;
};

const Named kDeclared[] = {
#define VELMO_WV2_IID(name, constant, text) Named{name, text},
#include "../windows/webview2_identifiers.inc"
#undef VELMO_WV2_IID
};

std::string lowered(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string escaped(const std::string& text) {
  return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

TEST(WebView2Note, EveryIdentifierIsTheNotesText) {
  std::ifstream in(kNote);
  if (!in) GTEST_SKIP() << "no note at " << kNote;
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string note = buffer.str();
  const std::string guid = "[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}";

  // The note names each one in a table cell or in prose: "| name | iid |" or "…; name iid".
  std::set<std::string> named;
  for (const auto& d : kDeclared) {
    std::smatch found;
    const std::regex row("(^|[|;,:])\\s*" + escaped(d.name) + "[\\s|]+(" + guid + ")");
    ASSERT_TRUE(std::regex_search(note, found, row)) << "the note names no identifier \"" << d.name << "\"";
    const std::string text = lowered(found[2]);
    EXPECT_EQ(text, d.text) << d.name;
    named.insert(text);
  }
  // And nothing the note lists is missing here (braces hold registry keys, not interfaces).
  const std::regex any("(^|[^{])(" + guid + ")");
  for (auto it = std::sregex_iterator(note.begin(), note.end(), any); it != std::sregex_iterator(); ++it) {
    const std::string text = lowered((*it)[2]);
    EXPECT_TRUE(named.contains(text)) << "the note's " << text << " is not declared";
  }
}

}  // namespace
}  // namespace velmo
