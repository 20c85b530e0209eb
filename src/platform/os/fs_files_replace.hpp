#pragma once
// The steps of replacing files by name rather than in place: a copy staged beside its target, a
// file moved aside under a name of its own, and a rename into place. None of them writes into an
// existing file, so a hard link of a replaced file elsewhere keeps its bytes, and each step can be
// undone by another rename. Error texts are the operating system's own (" (os error N)").
#include <expected>
#include <filesystem>
#include <string>

namespace velmo::os {

// Succeeds when `path` (links followed) is a regular file that can be opened for reading; a folder
// fails with the system's own text, anything else (a socket, a pipe, a device) with
// not_a_regular_file_text. Opening never waits for a pipe's writer.
std::expected<void, std::string> check_readable_regular_file(const std::filesystem::path& path);

// Copies the bytes of the regular file `source` into a new file in the folder of `target`, under a
// name that no entry has, and answers that new file's path; `target` itself is not touched. The
// bytes go through a read and write loop of our own, so a failing write reports its real reason
// (a full disk: "No space left on device"). On any failure the new file is removed again.
std::expected<std::filesystem::path, std::string> copy_beside(const std::filesystem::path& source,
                                                              const std::filesystem::path& target);

// Renames the file `path` to a name of its own in the same folder, never replacing an entry, and
// answers the new name.
std::expected<std::filesystem::path, std::string> move_aside(const std::filesystem::path& path);

// Renames `from` to `to`, replacing a file at `to` by name.
std::expected<void, std::string> rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace velmo::os
