/*
 * Points HOME at a temporary folder while the object lives. It writes svn's config and servers
 * files there, which turn off password stores and choose whether plain-text passwords are kept. It
 * can also plant credential files in svn's own format. The destructor puts the old HOME back or
 * unsets it.
 */
#include "support/scoped_home.hpp"

#include <cstdlib>

#include "support/program_run.hpp"

namespace velmo::test {

ScopedHome::ScopedHome(bool store_plaintext_passwords) {
  // HOME is read before it is replaced so the destructor can restore it; when it was unset,
  // previous_home_ stays empty and the destructor unsets it instead.
  if (const char* home = std::getenv("HOME")) previous_home_ = home;
  const auto config = svn_config_dir();
  write_file(config / "config", "[auth]\npassword-stores =\n");
  write_file(config / "servers",
             std::string("[global]\nstore-passwords = ") + (store_plaintext_passwords ? "yes" : "no") +
                 "\nstore-plaintext-passwords = " + (store_plaintext_passwords ? "yes" : "no") + "\n");
  ::setenv("HOME", home().c_str(), 1);
}

void ScopedHome::store_credential(const std::string& realm, const std::string& username,
                                  const std::string& password) const {
  auto item = [](const std::string& key, const std::string& value) {
    // Each key and value is preceded by its byte length, so key "username" becomes "K
    // 8\nusername\n".
    return "K " + std::to_string(key.size()) + "\n" + key + "\nV " + std::to_string(value.size()) + "\n" + value + "\n";
  };
  // svn names each file after the MD5 of its realm.
  const std::string digest =
      run_checked({"sh", "-c", "printf %s \"$1\" | md5sum | cut -c1-32", "sh", realm}).substr(0, 32);
  write_file(svn_config_dir() / "auth" / "svn.simple" / digest,
             item("passtype", "simple") + item("password", password) + item("svn:realmstring", realm) +
                 item("username", username) + "END\n");
}

ScopedHome::~ScopedHome() {
  if (previous_home_)
    ::setenv("HOME", previous_home_->c_str(), 1);
  else
    ::unsetenv("HOME");
}

}  // namespace velmo::test
