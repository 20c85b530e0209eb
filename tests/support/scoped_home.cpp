#include "support/scoped_home.hpp"

#include <cstdlib>

namespace velmo::test {

ScopedHome::ScopedHome(bool store_plaintext_passwords) {
  if (const char* home = std::getenv("HOME")) previous_home_ = home;
  const auto config = svn_config_dir();
  write_file(config / "config", "[auth]\npassword-stores =\n");
  write_file(config / "servers", std::string("[global]\nstore-passwords = ") +
                                     (store_plaintext_passwords ? "yes" : "no") +
                                     "\nstore-plaintext-passwords = " + (store_plaintext_passwords ? "yes" : "no") +
                                     "\n");
  ::setenv("HOME", home().c_str(), 1);
}

ScopedHome::~ScopedHome() {
  if (previous_home_)
    ::setenv("HOME", previous_home_->c_str(), 1);
  else
    ::unsetenv("HOME");
}

}  // namespace velmo::test
