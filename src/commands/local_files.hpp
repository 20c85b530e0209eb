#pragma once
// What the commands read_file and open_in_tool do: a local file read for the page, and the
// external tool started on a file. No svn involved; the diff's ShownFile is svn/'s.
#include <string>

#include "svn/result.hpp"
#include "svn/shown_file.hpp"

namespace velmo::commands {

// A file's text, which must be UTF-8; a file above shown_file_limit is refused unread.
svn::TextResult read_file(std::string path);
// The same read for a diff: a binary, Windows-1252 or too large file is an answer, not a failure.
svn::Result<svn::ShownFile> read_file_shown(std::string path);
svn::EmptyResult open_in_tool(std::string cmd, std::string path);

}  // namespace velmo::commands
