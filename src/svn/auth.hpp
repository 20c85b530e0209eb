#pragma once
// svn's own credential cache, read and changed through "svn auth".
#include <string>
#include <utility>
#include <vector>

#include "svn/svn_records.hpp"
#include "svn/result.hpp"

namespace velmo::svn {

Result<std::vector<AuthEntry>> svn_auth_list();
TextResult svn_auth_show(std::string realm);
EmptyResult svn_auth_remove(std::string realm);

}  // namespace velmo::svn
