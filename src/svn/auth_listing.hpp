#pragma once
// Reading the plain-text listing of "svn auth" and building its search patterns.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "svn/svn_records.hpp"

namespace velmo::svn::detail {

// The value of the first "KEY: value" line of one block (trimmed), or "" when the block has none.
std::string auth_field(std::string_view block, std::string_view key);

// One entry per block (blocks are cut at every run of 72 '-') that names a non-empty realm.
std::vector<AuthEntry> parse_auth_list(std::string_view listing);

// (realm, password) of every block that has both, from a listing made with --show-passwords.
std::vector<std::pair<std::string, std::string>> collect_realm_passwords(std::string_view listing);

// The text that stands for one character in an "svn auth" pattern.
std::string glob_escape(char32_t c);

// The whole realm as a pattern that matches it literally.
std::string realm_pattern(std::string_view realm);

}  // namespace velmo::svn::detail
