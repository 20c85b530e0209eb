#pragma once
// A short-lived file that only this user can read, for handing a child process data that does not
// fit on its command line (svn's "--targets" list).
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace velmo::os {

class PrivateFile {
 public:
  // A new file in the system's temporary folder holding `bytes`; never one that existed before. Its
  // name carries this process's id (see remove_private_file_leftovers).
  static std::expected<PrivateFile, std::string> create(std::string_view bytes);

  PrivateFile(PrivateFile&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  PrivateFile& operator=(PrivateFile&&) = delete;
  PrivateFile(const PrivateFile&) = delete;
  ~PrivateFile();  // removes the file

  const std::string& path() const { return path_; }  // UTF-8

 private:
  explicit PrivateFile(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

// Removes the files PrivateFile::create left in the temporary folder when the process that made
// them ended before it could (killed, or ended while svn ran): those of this user whose name says
// they were made by a process that no longer runs. Called once at start-up.
void remove_private_file_leftovers();

// A UTF-8 text as a child reads it from a file in its own character set: unchanged on POSIX (svn's
// children run with a UTF-8 character set), in the ANSI code page on Windows. Nothing when that
// code page cannot hold every character of the text.
std::optional<std::string> text_for_child_file(std::string_view utf8);

// The UTF-8 text of a file written in a child's character set (the other way round); nothing when
// the file cannot be read or its text converted.
std::optional<std::string> text_of_child_file(const std::string& path);

}  // namespace velmo::os
