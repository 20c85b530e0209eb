// Redirect targets resolved as RFC 3986 section 5.2 says, held to the examples of its section 5.4.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "updater/url_reference.hpp"

namespace velmo::updater {
namespace {

using Cases = std::vector<std::pair<std::string, std::string>>;

// Resolves each reference against the same base; the failure message names both.
void expect_resolved(const std::string& base, const Cases& cases) {
  for (const auto& [reference, target] : cases)
    EXPECT_EQ(resolve_reference(base, reference), target) << "reference \"" << reference << "\" against " << base;
}

constexpr const char* kBase = "http://a/b/c/d;p?q";

TEST(UrlReference, NormalExamples) {
  // An empty reference gives the base back with its query, "?y" replaces only the query, and "#s"
  // keeps the query and adds a fragment.
  expect_resolved(kBase, {{"g:h", "g:h"},
                          {"g", "http://a/b/c/g"},
                          {"./g", "http://a/b/c/g"},
                          {"g/", "http://a/b/c/g/"},
                          {"/g", "http://a/g"},
                          {"//g", "http://g"},
                          {"?y", "http://a/b/c/d;p?y"},
                          {"g?y", "http://a/b/c/g?y"},
                          {"#s", "http://a/b/c/d;p?q#s"},
                          {"g#s", "http://a/b/c/g#s"},
                          {"g?y#s", "http://a/b/c/g?y#s"},
                          {";x", "http://a/b/c/;x"},
                          {"g;x", "http://a/b/c/g;x"},
                          {"g;x?y#s", "http://a/b/c/g;x?y#s"},
                          {"", "http://a/b/c/d;p?q"},
                          {".", "http://a/b/c/"},
                          {"./", "http://a/b/c/"},
                          {"..", "http://a/b/"},
                          {"../", "http://a/b/"},
                          {"../g", "http://a/b/g"},
                          {"../..", "http://a/"},
                          {"../../", "http://a/"},
                          {"../../g", "http://a/g"}});
}

TEST(UrlReference, AbnormalExamples) {
  // Extra ".." segments stop at the root, and dot segments after "?" or "#" are left as written.
  // "http:g" stays as it is even though the base has the same scheme.
  expect_resolved(kBase, {{"../../../g", "http://a/g"},
                          {"../../../../g", "http://a/g"},
                          {"/./g", "http://a/g"},
                          {"/../g", "http://a/g"},
                          {"g.", "http://a/b/c/g."},
                          {".g", "http://a/b/c/.g"},
                          {"g..", "http://a/b/c/g.."},
                          {"..g", "http://a/b/c/..g"},
                          {"./../g", "http://a/b/g"},
                          {"./g/.", "http://a/b/c/g/"},
                          {"g/./h", "http://a/b/c/g/h"},
                          {"g/../h", "http://a/b/c/h"},
                          {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
                          {"g;x=1/../y", "http://a/b/c/y"},
                          {"g?y/./x", "http://a/b/c/g?y/./x"},
                          {"g?y/../x", "http://a/b/c/g?y/../x"},
                          {"g#s/./x", "http://a/b/c/g#s/./x"},
                          {"g#s/../x", "http://a/b/c/g#s/../x"},
                          {"http:g", "http:g"}});
}

// What an update server sends: another query for the same file, a sibling release folder, a
// query that holds "://", a base without a path.
TEST(UrlReference, UpdateServerRedirects) {
  // The "://" inside a query does not make the reference absolute, since the reference begins with
  // "/". An absolute reference still has its dot segments removed.
  expect_resolved("https://updates.example/v1/latest.json?channel=stable",
                  {{"?channel=beta", "https://updates.example/v1/latest.json?channel=beta"},
                   {"../v2/latest.json", "https://updates.example/v2/latest.json"},
                   {"/next?from=https://other.example/x", "https://updates.example/next?from=https://other.example/x"},
                   {"https://mirror.example/./a/../latest.json", "https://mirror.example/latest.json"}});
  // With a base that has no path, a relative path gets a leading "/", while a query-only reference
  // keeps the path empty.
  expect_resolved("https://updates.example",
                  {{"latest.json", "https://updates.example/latest.json"}, {"?x=1", "https://updates.example?x=1"}});
}

}  // namespace
}  // namespace velmo::updater
