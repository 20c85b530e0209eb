#include <gtest/gtest.h>

#include <ostream>

#include "app/build_context.hpp"
#include "shell/navigation.hpp"

namespace velmo::app {
namespace {

TEST(PagePermissions, TheResolvedTableHoldsTheGrant) {
  auto table = page_permissions();
  EXPECT_EQ(table.entries.size(), 102u);
  for (size_t i = 1; i < table.entries.size(); ++i) EXPECT_LT(table.entries[i - 1].command, table.entries[i].command);
}

struct Permission {
  const char* command;
  bool allowed;
};

std::ostream& operator<<(std::ostream& out, const Permission& c) { return out << '"' << c.command << '"'; }

class PermissionTable : public ::testing::TestWithParam<Permission> {};

TEST_P(PermissionTable, AllowsExactlyTheGrantForMain) {
  auto table = page_permissions();
  EXPECT_EQ(table.allows(GetParam().command, "main"), GetParam().allowed) << GetParam().command;
  EXPECT_FALSE(table.allows(GetParam().command, "other")) << GetParam().command;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, PermissionTable,
    ::testing::Values(Permission{"plugin:process|restart", true}, Permission{"plugin:dialog|open", true},
                      Permission{"plugin:dialog|save", true}, Permission{"plugin:app|version", true},
                      Permission{"plugin:opener|open_url", true}, Permission{"plugin:updater|check", true},
                      Permission{"plugin:updater|download_and_install", true},
                      Permission{"plugin:window|inner_size", true},
                      Permission{"plugin:window|internal_toggle_maximize", true},
                      Permission{"plugin:process|exit", false}, Permission{"plugin:Process|restart", false},
                      Permission{"plugin:process|restart ", false}, Permission{" plugin:process|restart", false},
                      Permission{"plugin:window|set_size", false}, Permission{"plugin:window|close", false},
                      Permission{"plugin:process", false}, Permission{"svn_check", false}, Permission{"", false}));

struct Url {
  const char* url;
  bool opened;
};

std::ostream& operator<<(std::ostream& out, const Url& c) { return out << '"' << c.url << '"'; }

class OpenerScope : public ::testing::TestWithParam<Url> {};

TEST_P(OpenerScope, OpensOnlyTheFourPatterns) {
  EXPECT_EQ(opener_url_scope().permits(GetParam().url), GetParam().opened) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(Urls, OpenerScope,
                         ::testing::Values(Url{"https://wordpress.org/plugins/velmo/", true},
                                           Url{"http://example.com", true}, Url{"mailto:someone@example.com", true},
                                           Url{"tel:+34600000000", true}, Url{"https://", true},
                                           Url{"file:///etc/passwd", false}, Url{"javascript:alert(1)", false},
                                           Url{" https://x", false}, Url{"file:///a?https://b", false},
                                           Url{"velmo://localhost/", false}, Url{"ftp://example.com", false},
                                           Url{"", false}));

struct OriginCase {
  const char* url;
  bool same;
};

std::ostream& operator<<(std::ostream& out, const OriginCase& c) { return out << '"' << c.url << '"'; }

class AppOrigin : public ::testing::TestWithParam<OriginCase> {};

TEST_P(AppOrigin, ComparesSchemeHostAndPort) {
  const shell::Origin app{"velmo", "localhost", std::nullopt};
  EXPECT_EQ(shell::same_origin(GetParam().url, app), GetParam().same) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(
    Urls, AppOrigin,
    ::testing::Values(OriginCase{"velmo://localhost/index.html", true}, OriginCase{"velmo://localhost", true},
                      OriginCase{"VELMO://LocalHost/x?y#z", true}, OriginCase{"velmo://localhost:80/", false},
                      OriginCase{"velmo://localhost.evil.example/", false},
                      OriginCase{"velmo://evil.example/localhost", false}, OriginCase{"http://localhost/", false},
                      OriginCase{"velmo:localhost", false}, OriginCase{"velmolocalhost", false},
                      OriginCase{"about:blank", false}, OriginCase{"", false}));

// The Windows shell's origin: in http: a '\' ends the authority as '/' does.
class WindowsAppOrigin : public ::testing::TestWithParam<OriginCase> {};

TEST_P(WindowsAppOrigin, ReadsTheHostABrowserReads) {
  const shell::Origin app{"http", "velmo.localhost", std::nullopt};
  EXPECT_EQ(shell::same_origin(GetParam().url, app), GetParam().same) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(
    Urls, WindowsAppOrigin,
    ::testing::Values(OriginCase{"http://velmo.localhost/index.html", true},
                      OriginCase{"http://evil.example\\@velmo.localhost/", false},  // host evil.example
                      OriginCase{"http://evil.example%5C@velmo.localhost/", true},  // an encoded '\\' is userinfo
                      OriginCase{"http://velmo.localhost\\index.html", true},
                      OriginCase{"http:\\\\velmo.localhost\\", true}, OriginCase{"http://velmo.localhost.\\x", false},
                      OriginCase{"http://velmo.local\thost/", false}, OriginCase{"http://velmo.localhost/\n", false},
                      OriginCase{"http://velmo.localhost\r/", false}, OriginCase{"https://velmo.localhost/", false},
                      OriginCase{"http://velmo.localhost:8080/", false},
                      OriginCase{"http://velmo.localhost.evil.example/", false}));

}  // namespace
}  // namespace velmo::app

namespace velmo::shell {
namespace {

TEST(Navigation, StaysOnTheAppsOriginAndSendsExternalLinksToTheSystem) {
  const Origin app{"velmo", "localhost", std::nullopt};
  const auto scope = app::opener_url_scope();
  struct Row {
    Navigation navigation;
    bool follow;
    std::optional<std::string> external;
  };
  const Row rows[] = {
      {{"velmo://localhost/index.html"}, true, {}},
      {{"velmo://localhost/settings", false, false, true}, true, {}},
      {{"https://wordpress.org/", false, false, true}, false, {}},                       // a plain click never leaves
      {{"https://wordpress.org/", true, false, true}, false, "https://wordpress.org/"},  // target=_blank
      {{"https://wordpress.org/", false, true, true}, false, "https://wordpress.org/"},  // Ctrl or Shift click
      {{"mailto:a@example.com", true, false, true}, false, "mailto:a@example.com"},
      {{"file:///home/u/dropped.txt"}, false, {}},             // a dropped file
      {{"file:///etc/passwd", true, false, true}, false, {}},  // out of the opener's scope
      {{"javascript:alert(1)", false, true, true}, false, {}},
      {{"velmo://localhost/index.html", true, false, true}, false, {}},
      {{"https://wordpress.org/", true, false, false}, false, {}},  // window.open from a script
      // The system gets the canonical form, never the raw text.
      {{"HTTPS://WordPress.org/a \"b\"", true, false, true}, false, "https://wordpress.org/a%20%22b%22"},
  };
  for (const auto& row : rows) {
    auto decided = decide_navigation(row.navigation, app, scope);
    EXPECT_EQ(decided.follow, row.follow) << row.navigation.url;
    EXPECT_EQ(decided.open_externally, row.external) << row.navigation.url;
  }
}

}  // namespace
}  // namespace velmo::shell
