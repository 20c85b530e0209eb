/*
 * Finds programs for the Windows child runner. A bare name gets ".exe" when it has no extension
 * and is tried in the executable's folder, the system folder, the Windows folder's System
 * subfolder, the Windows folder and then each PATH entry, in that order. The first existing file
 * that is not a folder wins. Batch detection checks the given name and then the final path a
 * handle resolves to, so a link to a .cmd file also counts.
 */
#include "os/windows_search.hpp"

#include <windows.h>

#include <vector>

#include "os/process.hpp"
#include "os/windows_wide.hpp"

namespace velmo::os {

namespace {

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Empty when the name cannot be read or has no separator; search_folders then drops it.
std::wstring module_folder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return std::wstring();
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

// A too-small buffer makes the query return the size needed, NUL included; one retry follows, and
// a second too-large answer or a failure gives empty.
std::wstring system_folder(UINT (*query)(LPWSTR, UINT)) {
  std::wstring path(MAX_PATH, L'\0');
  UINT n = query(path.data(), static_cast<UINT>(path.size()));
  if (n > path.size()) {
    path.resize(n);
    n = query(path.data(), static_cast<UINT>(path.size()));
  }
  if (n == 0 || n > path.size()) return std::wstring();
  path.resize(n);
  return path;
}

// The first call counts the NUL and the second does not, so resize trims it; an unset variable
// gives empty.
std::wstring environment_variable(const wchar_t* name) {
  DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) return std::wstring();
  std::wstring value(n, L'\0');
  n = GetEnvironmentVariableW(name, value.data(), n);
  value.resize(n);
  return value;
}

// The search folders in order; empty PATH entries are skipped, quotes around an entry removed.
std::vector<std::wstring> search_folders() {
  std::vector<std::wstring> folders;
  folders.push_back(module_folder());
  folders.push_back(system_folder(GetSystemDirectoryW));
  std::wstring windows = system_folder(GetWindowsDirectoryW);
  if (!windows.empty()) {
    folders.push_back(windows + L"\\System");
    folders.push_back(windows);
  }
  std::wstring path = environment_variable(L"PATH");
  size_t begin = 0;
  // The <= yields an empty last entry after a trailing ';' or for an empty PATH; "C:\a;;C:\b;"
  // ends as C:\a and C:\b once erase_if removes the empty ones.
  while (begin <= path.size()) {
    size_t end = path.find(L';', begin);
    if (end == std::wstring::npos) end = path.size();
    std::wstring entry = path.substr(begin, end - begin);
    if (entry.size() >= 2 && entry.front() == L'"' && entry.back() == L'"') entry = entry.substr(1, entry.size() - 2);
    folders.push_back(std::move(entry));
    begin = end + 1;
  }
  std::erase_if(folders, [](const std::wstring& f) { return f.empty(); });
  return folders;
}

bool is_existing_file(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Example: "run.CMD. " is compared as "run.CMD" and counts as a batch file.
bool has_batch_extension(std::wstring_view name) {
  // Windows drops trailing dots and blanks from file names.
  while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) name.remove_suffix(1);
  if (name.size() < 4) return false;
  std::wstring_view ext = name.substr(name.size() - 4);
  return CompareStringOrdinal(ext.data(), 4, L".bat", 4, TRUE) == CSTR_EQUAL ||
         CompareStringOrdinal(ext.data(), 4, L".cmd", 4, TRUE) == CSTR_EQUAL;
}

}  // namespace

// Any backslash, slash or colon makes it a path, so "C:tool" is not searched.
bool is_bare_program_name(std::wstring_view program) {
  return program.find_first_of(L"\\/:") == std::wstring_view::npos;
}

bool lacks_file_name(std::wstring_view program) { return program.empty() || is_separator(program.back()); }

// Only a dot after the last separator counts: "a.b\tool" becomes "a.b\tool.exe", while "tool.v2"
// is kept as it is.
std::wstring with_default_extension(std::wstring path) {
  size_t name_start = path.find_last_of(L"\\/:");
  name_start = name_start == std::wstring::npos ? 0 : name_start + 1;
  if (path.find(L'.', name_start) == std::wstring::npos) path += L".exe";
  return path;
}

std::optional<std::wstring> search_program(std::wstring_view bare_name) {
  std::wstring file = with_default_extension(std::wstring(bare_name));
  for (const std::wstring& folder : search_folders()) {
    std::wstring candidate = folder;
    // Empty folders were removed, so back() always has a character to look at.
    if (!is_separator(candidate.back())) candidate += L'\\';
    candidate += file;
    if (is_existing_file(candidate)) return candidate;
  }
  return std::nullopt;
}

bool is_batch_file(const std::wstring& path) {
  if (has_batch_extension(path)) return true;
  // Access 0 with backup semantics opens the file or folder only to ask for its final path; a file
  // that cannot be opened is not treated as a batch file.
  HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::wstring final_path(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(file, final_path.data(), static_cast<DWORD>(final_path.size()), 0);
  // A result at least the buffer size is the length needed, NUL included, so one retry with a
  // larger buffer follows.
  if (n >= final_path.size()) {
    final_path.resize(n + 1);
    n = GetFinalPathNameByHandleW(file, final_path.data(), static_cast<DWORD>(final_path.size()), 0);
  }
  CloseHandle(file);
  if (n == 0 || n >= final_path.size()) return false;
  final_path.resize(n);
  return has_batch_extension(final_path);
}

// Empty names and names with a path part give nothing; a found path is returned as UTF-8.
std::optional<std::string> find_program(const std::string& name) {
  auto wide = utf8_to_wide(name);
  if (!wide || wide->empty() || !is_bare_program_name(*wide)) return std::nullopt;
  auto found = search_program(*wide);
  if (!found) return std::nullopt;
  return wide_to_utf8(*found);
}

}  // namespace velmo::os
