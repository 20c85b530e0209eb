#pragma once
// Points HOME at a temp folder for the life of the object, with an svn configuration under it
// (~/.subversion) that never uses a desktop keyring; svn's credential store then lives there too.
#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_folder.hpp"

namespace velmo::test {

class ScopedHome {
 public:
  // With store_plaintext_passwords, svn keeps passwords it was given in its store as plain text
  // (so "svn auth --show-passwords" can show them); otherwise it keeps none.
  explicit ScopedHome(bool store_plaintext_passwords = true);
  ~ScopedHome();
  ScopedHome(const ScopedHome&) = delete;
  ScopedHome& operator=(const ScopedHome&) = delete;

  std::filesystem::path home() const { return folder_.path(); }
  std::filesystem::path svn_config_dir() const { return folder_.path() / ".subversion"; }

  // Puts a user-name/password credential for `realm` into svn's store the way svn writes one.
  void store_credential(const std::string& realm, const std::string& username, const std::string& password) const;

 private:
  TempFolder folder_;
  std::optional<std::string> previous_home_;
};

}  // namespace velmo::test
