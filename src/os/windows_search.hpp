#pragma once
// How Windows process start finds a program (Windows build only): a bare name gets ".exe" when
// it has no extension and is looked up in the application's folder, the system folders and
// the PATH folders, in that order. Unlike CreateProcess itself, the current folder is never
// searched, so a file planted in a working copy cannot stand in for svn.
#include <optional>
#include <string>
#include <string_view>

namespace velmo::os {

// True when `program` names no folder: no '\', '/' or drive colon.
bool is_bare_program_name(std::wstring_view program);

// True when `program` is empty or ends in a separator.
bool lacks_file_name(std::wstring_view program);

// `path` with ".exe" appended when its file name has no extension.
std::wstring with_default_extension(std::wstring path);

// The first existing file (not a folder) for a bare name in the search folders.
std::optional<std::wstring> search_program(std::wstring_view bare_name);

// True when Windows would run the file through cmd.exe (.bat or .cmd), judged by the file's
// final path, so short names, links and trailing dots or blanks cannot hide the extension.
bool is_batch_file(const std::wstring& path);

}  // namespace velmo::os
