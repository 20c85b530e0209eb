#pragma once
// The read-only queries and the records the page receives from them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "svn/svn_records.hpp"
#include "svn/result.hpp"

namespace velmo::svn {

Result<std::vector<StatusItem>> svn_status(std::string path);
// `svn status --show-updates`: asks the server, so it fails without it.
Result<RemoteStatus> svn_status_remote(std::string path);
Result<WcInfo> svn_info(std::string path);
Result<std::vector<ListEntry>> svn_list(std::string target);
Result<std::vector<LogEntry>> svn_log(std::string path, uint32_t limit);
TextResult svn_cat(std::string target, std::optional<std::string> rev);
Result<std::vector<BlameLine>> svn_blame(std::string target);
Result<std::vector<PropEntry>> svn_proplist(std::string path);
TextResult svn_diff_revs(std::string target, std::string from, std::string to);
TextResult svn_diff_change(std::string target, std::string rev);
TextResult svn_login(std::string url, std::string username, std::string password);

}  // namespace velmo::svn
