/*
 * Writes given bytes to a new file in the user's temporary folder and deletes that file when the
 * PrivateFile is destroyed. It also converts text between UTF-8 and the ANSI code page, for files
 * a child process writes or reads. A file is made under a fresh name for each attempt. A
 * conversion that cannot be exact yields nullopt.
 */
#include <windows.h>

#include <algorithm>
#include <climits>

#include "os/fs_files.hpp"
#include "os/os_error.hpp"
#include "os/private_file.hpp"
#include "os/windows_wide.hpp"

namespace velmo::os {

std::expected<PrivateFile, std::string> PrivateFile::create(std::string_view bytes) {
  // The temporary folder is the user's own (under the profile), so its files are the user's.
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  // GetTempPathW returns the size it needs when the buffer is too small, so a length above
  // MAX_PATH means a truncated path.
  if (length == 0 || length > MAX_PATH) return std::unexpected(last_os_error_text());
  HANDLE created = INVALID_HANDLE_VALUE;
  std::wstring name;
  // Only a name collision (ERROR_FILE_EXISTS) leads to another try; after 100 collisions that
  // error is returned.
  for (int attempt = 0; attempt < 100 && created == INVALID_HANDLE_VALUE; ++attempt) {
    // The time as well: a later process under a reused id does not start on the same names.
    const std::string ascii = temporary_file_name("velmo-", "-" + std::to_string(GetTickCount64()) + ".tmp");
    name = std::wstring(folder, length) + std::wstring(ascii.begin(), ascii.end());
    created = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (created == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
      return std::unexpected(last_os_error_text());
  }
  if (created == INVALID_HANDLE_VALUE) return std::unexpected(os_error_text(ERROR_FILE_EXISTS));
  // Made before writing, so every failure return below destroys it and deletes the partly written
  // file.
  PrivateFile file(wide_to_utf8(name));
  size_t written = 0;
  bool ok = true;
  while (ok && written < bytes.size()) {
    // WriteFile takes a DWORD length, so writes go in chunks of at most 1 GiB.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - written, 1u << 30));
    DWORD n = 0;
    ok = WriteFile(created, bytes.data() + written, chunk, &n, nullptr) != 0;
    written += n;
  }
  // Taken before CloseHandle, which may overwrite the last error.
  const DWORD code = ok ? 0 : GetLastError();
  // A failed close is reported only when the writes succeeded; otherwise the write error wins.
  if (!CloseHandle(created) && ok) return std::unexpected(last_os_error_text());
  if (!ok) return std::unexpected(os_error_text(static_cast<int>(code)));
  return file;
}

PrivateFile::~PrivateFile() {
  if (path_.empty()) return;
  if (auto name = utf8_to_wide(path_)) DeleteFileW(name->c_str());
}

// svn reads a "--targets" file in the ANSI code page, as it reads its own command line's bytes.
std::optional<std::string> text_for_child_file(std::string_view utf8) {
  const UINT code_page = GetACP();
  if (code_page == CP_UTF8) return std::string(utf8);
  auto wide = utf8_to_wide(utf8);
  if (!wide) return std::nullopt;
  // An empty conversion returns 0, which would read as failure.
  if (wide->empty()) return std::string();
  // WideCharToMultiByte takes an int length.
  if (wide->size() > INT_MAX) return std::nullopt;
  const int in_len = static_cast<int>(wide->size());
  BOOL lossy = FALSE;
  // The first call only sizes the output; lossy is set when any character has no exact mapping.
  const int n = WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, wide->data(), in_len, nullptr, 0, nullptr, &lossy);
  if (n <= 0 || lossy) return std::nullopt;
  std::string text(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, wide->data(), in_len, text.data(), n, nullptr, &lossy);
  if (lossy) return std::nullopt;
  return text;
}

std::optional<std::string> text_of_child_file(const std::string& path) {
  auto bytes = read_whole_file(path);
  if (!bytes) return std::nullopt;
  const UINT code_page = GetACP();
  if (code_page == CP_UTF8 || bytes->empty()) return std::move(*bytes);
  if (bytes->size() > INT_MAX) return std::nullopt;
  const int in_len = static_cast<int>(bytes->size());
  // With MB_ERR_INVALID_CHARS, bytes invalid in the code page make the call return 0.
  const int n = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes->data(), in_len, nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes->data(), in_len, wide.data(), n);
  return wide_to_utf8(wide);
}

}  // namespace velmo::os
