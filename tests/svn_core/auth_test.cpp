/*
 * Tests parsing of svn auth listings and the list, show and remove operations on svn's credential
 * store. The parser cases feed text straight to parse_auth_list, auth_field,
 * collect_realm_passwords and the glob escaping helpers. The StoredCredentials cases run the real
 * svn under a ScopedHome. They fill the store either by authenticating against a local svnserve or
 * by writing credential files directly.
 */
#include "svn/auth.hpp"

#include <gtest/gtest.h>

#include "support/program_run.hpp"
#include "support/repositories.hpp"
#include "support/scoped_home.hpp"
#include "support/svnserve.hpp"
#include "svn/auth_listing.hpp"
#include "svn/runner_testing.hpp"

namespace velmo::test {
namespace {

using svn::AuthEntry;
using namespace svn::detail;

// A full separator run, used to build listings like the ones svn prints.
const std::string dashes(72, '-');

TEST(AuthListing, BlocksAreCutAtEveryRunOf72Dashes) {
  // Text without dashes is a single block, and fields it lacks are left empty.
  EXPECT_EQ(parse_auth_list("Authentication realm: R\nUsername: u\n"), (std::vector<AuthEntry>{{"", "R", "", "u"}}));
  // The leading dashes give an empty first block that yields nothing. A run of 80 dashes still
  // separates blocks, CRLF line ends still give "B" and "bo", and the trailing summary text adds
  // no entry.
  const std::string listing = dashes +
                              "\nCredential kind: svn.simple\nAuthentication realm: <svn://h:1> A\n"
                              "Password cache: simple\nPassword: [not shown]\nUsername: ana\n\n" +
                              std::string(80, '-') + "\nAuthentication realm: B\r\nUsername: bo\r\n" +
                              std::string(71, '-') + "\nUsername: later\n\nCredentials cache in '/h' contains 2\n";
  EXPECT_EQ(parse_auth_list(listing),
            (std::vector<AuthEntry>{{"svn.simple", "<svn://h:1> A", "simple", "ana"}, {"", "B", "", "bo"}}));
  EXPECT_EQ(parse_auth_list(""), std::vector<AuthEntry>{});
  EXPECT_EQ(parse_auth_list("no fields here"), std::vector<AuthEntry>{});
}

TEST(AuthListing, FieldsAreFoundByTheirKeyAColonAndASpace) {
  const std::string block =
      "\t  Username:   spaced out  \n"
      "Password cache:simple\n"
      "Password cache: first\n"
      "Password cache: second\n"
      "Authentication realm: \n";
  // Leading blanks and trailing spaces are trimmed, and the first of repeated keys wins. "Password
  // cache:simple", with no space, is not a match, and "Password" does not match the "Password
  // cache" line.
  EXPECT_EQ(auth_field(block, "Username"), "spaced out");
  EXPECT_EQ(auth_field(block, "Password cache"), "first");
  EXPECT_EQ(auth_field(block, "Password"), "");
  EXPECT_EQ(auth_field(block, "Credential kind"), "");
  EXPECT_EQ(parse_auth_list(block), std::vector<AuthEntry>{});  // the realm is empty
}

TEST(AuthListing, PasswordsBelongToTheRealmOfTheirOwnBlock) {
  const std::string listing = "Password: orphan\n" + dashes + "\nAuthentication realm: A\nPassword cache: simple\n" +
                              dashes + "\nAuthentication realm: B\nPassword:   pw b  \n" + dashes +
                              "\nPassword: p c\nAuthentication realm: C\nPassword: again\n";
  // A password before the first dashes has no realm and is dropped, and block A has no password
  // line. In C the password before the realm line still counts, and only the first one is kept.
  EXPECT_EQ(collect_realm_passwords(listing),
            (std::vector<std::pair<std::string, std::string>>{{"B", "pw b"}, {"C", "p c"}}));
}

// *, ? and [ are wrapped in brackets, a backslash is doubled, and ] and non-ASCII letters pass
// unchanged.
TEST(AuthListing, PatternCharactersAreEscaped) {
  EXPECT_EQ(glob_escape('*'), "[*]");
  EXPECT_EQ(glob_escape('?'), "[?]");
  EXPECT_EQ(glob_escape('['), "[[]");
  EXPECT_EQ(glob_escape(']'), "]");
  EXPECT_EQ(glob_escape('\\'), "\\\\");
  EXPECT_EQ(glob_escape(U'ñ'), "ñ");
  EXPECT_EQ(realm_pattern("<svn://h:1> a*b?[c] d\\e ñ"), "<svn://h:1> a[*]b[?][[]c] d\\\\e ñ");
  EXPECT_EQ(realm_pattern(""), "");
}

class StoredCredentials : public ::testing::Test {
 protected:
  void SetUp() override { svn::testing::clear_runner_overrides(); }
  // A fresh HOME for each test, so the store starts empty.
  ScopedHome home;
};

TEST_F(StoredCredentials, AnEmptyStoreListsNothing) {
  auto listed = svn::svn_auth_list();
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_TRUE(listed->empty());
  // svn itself fails a pattern that matches nothing (E200009).
  EXPECT_EQ(svn::svn_auth_remove("<https://h:443> Plugins"),
            std::unexpected(std::string("No hay credencial guardada para <https://h:443> Plugins.")));
}

TEST_F(StoredCredentials, ACredentialSvnKeptIsListedShownAndRemoved) {
  TempFolder temp;
  make_repository(temp / "repos" / "project");
  // The realm mixes glob characters, a backslash and a non-ASCII letter to exercise the escaping
  // end to end.
  Svnserve server(temp / "repos", {{"ana", "spaced pw"}}, "Velmo \\ Test*?[x] ñ");
  // Authenticating with svn info under ScopedHome's plain-text setting makes svn itself save the
  // credential.
  run_checked({"svn", "info", "--non-interactive", "--username", "ana", "--password-from-stdin", "--",
               server.url("project") + "@"},
              std::string("spaced pw\n"));
  const std::string realm = server.stored_realm();

  auto listed = svn::svn_auth_list();
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(*listed, (std::vector<AuthEntry>{{"svn.simple", realm, "simple", "ana"}}));

  EXPECT_EQ(svn::svn_auth_show(realm), "spaced pw");
  // One extra trailing space finds nothing, because show matches the whole realm.
  EXPECT_EQ(svn::svn_auth_show(realm + " "), std::unexpected("No hay credencial guardada para " + realm + " ."));

  ASSERT_TRUE(svn::svn_auth_remove(realm));
  listed = svn::svn_auth_list();
  ASSERT_TRUE(listed);
  EXPECT_TRUE(listed->empty());
}

// Removal counts the credentials its pattern would match and deletes nothing unless the only match
// is the chosen realm. Here "Plugins" also matches "Plugins and more", while "plugins" differs in
// case and is not matched.
TEST_F(StoredCredentials, RemovalRefusesAPatternThatMatchesMoreThanTheChosenRealm) {
  home.store_credential("<https://h:443> Plugins", "ana", "a");
  home.store_credential("<https://h:443> Plugins and more", "bo", "b");
  home.store_credential("<https://h:443> plugins", "cy", "c");
  EXPECT_EQ(svn::svn_auth_remove("<https://h:443> Plugins"),
            std::unexpected(
                std::string("El patrón encajaría con 2 credenciales, no solo con la elegida. No se ha borrado nada.")));
  // One match, but of another realm: the pattern is a substring of it.
  EXPECT_EQ(svn::svn_auth_remove("Plugins and"),
            std::unexpected(
                std::string("El patrón encajaría con 1 credenciales, no solo con la elegida. No se ha borrado nada.")));
  EXPECT_FALSE(svn::svn_auth_remove(""));
  EXPECT_EQ(svn::svn_auth_remove("<https://h:443> Temas"),
            std::unexpected(std::string("No hay credencial guardada para <https://h:443> Temas.")));
  auto listed = svn::svn_auth_list();
  ASSERT_TRUE(listed);
  // All three credentials survive the refused removals.
  EXPECT_EQ(listed->size(), 3u);
  // Letter case counts.
  EXPECT_EQ(svn::svn_auth_show("<https://h:443> PLUGINS"),
            std::unexpected(std::string("No hay credencial guardada para <https://h:443> PLUGINS.")));
  EXPECT_EQ(svn::svn_auth_show("<https://h:443> plugins"), "c");
  ASSERT_TRUE(svn::svn_auth_remove("<https://h:443> Plugins and more"));
  listed = svn::svn_auth_list();
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->size(), 2u);
}

TEST_F(StoredCredentials, RealmsWithPatternCharactersOrABackslashCanBeRemoved) {
  const std::string realms[] = {"<svn://h:1> a*b", "<svn://h:1> a?b", "<svn://h:1> a[b]", "<svn://h:1> C:\\repos"};
  // Each realm is stored directly in svn's file format, with no server involved.
  for (const auto& realm : realms) home.store_credential(realm, "u", "p");
  for (const auto& realm : realms) {
    EXPECT_TRUE(svn::svn_auth_remove(realm)) << realm;
  }
  auto listed = svn::svn_auth_list();
  ASSERT_TRUE(listed);
  EXPECT_TRUE(listed->empty());
}

}  // namespace
}  // namespace velmo::test
