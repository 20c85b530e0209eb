#pragma once
// Local files and the external tool: no svn involved.
#include <string>

#include "svn/result.hpp"
#include "svn/shown_file.hpp"

namespace velmo::svn {

// A file's text, which must be UTF-8; a file above shown_file_limit is refused unread.
TextResult read_file(std::string path);
// The same read for a diff: a binary, Windows-1252 or too large file is an answer, not a failure.
Result<ShownFile> read_file_shown(std::string path);
EmptyResult open_in_tool(std::string cmd, std::string path);

}  // namespace velmo::svn
