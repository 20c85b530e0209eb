/*
 * Windows versions of staging a copy, moving a file aside and renaming into place. open_regular
 * checks the attributes, opens for reading with every share mode, and rejects handles that are not
 * disk files. copy_beside uses it, creates a new file under a name built from the process id and a
 * counter, copies in chunks, and deletes the staged file on failure. move_aside and
 * rename_replacing differ only in whether MoveFileExW may replace an existing name.
 */
#include <windows.h>

#include <atomic>
#include <memory>
#include <utility>

#include "platform/os/fs_files.hpp"
#include "platform/os/fs_files_replace.hpp"
#include "platform/os/os_error.hpp"
#include "platform/os/windows_file_handle.hpp"

namespace velmo::os {

namespace fs = std::filesystem;

namespace {

// A name in the folder of `neighbour` that belongs to this process and this call.
fs::path own_name_beside(const fs::path& neighbour) {
  // Shared by all calls and threads, and atomic, so two calls never draw the same number.
  static std::atomic<unsigned> counter{0};
  return neighbour.parent_path() /
         (L".velmo-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter++) + L".tmp");
}

std::expected<FileHandle, std::string> open_regular(const fs::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::unexpected(last_os_error_text());
  // A folder is reported with ERROR_ACCESS_DENIED's text without trying to open it.
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return std::unexpected(os_error_text(ERROR_ACCESS_DENIED));
  // Sharing read, write and delete lets other programs keep the source open, write it or rename it
  // while this copy reads.
  FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return std::unexpected(last_os_error_text());
  // A pipe or a device (a console, NUL) is no file of bytes.
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return std::unexpected(std::string(not_a_regular_file_text));
  return file;
}

// 0 when every byte of `in` reached `out`, else the error code of the failing call.
DWORD copy_bytes(HANDLE in, HANDLE out) {
  constexpr DWORD chunk = 128 * 1024;
  const auto buffer = std::make_unique_for_overwrite<char[]>(chunk);
  for (;;) {
    DWORD got = 0;
    // ReadFile reports end of file as success with got set to 0.
    if (!ReadFile(in, buffer.get(), chunk, &got, nullptr)) return GetLastError();
    if (got == 0) return 0;
    for (DWORD done = 0; done < got;) {
      DWORD put = 0;
      // A write may take fewer bytes than asked; the inner loop writes the rest.
      if (!WriteFile(out, buffer.get() + done, got - done, &put, nullptr)) return GetLastError();
      done += put;
    }
  }
}

}  // namespace

std::expected<void, std::string> check_readable_regular_file(const fs::path& path) {
  auto file = open_regular(path);
  if (!file) return std::unexpected(std::move(file.error()));
  return {};
}

std::expected<fs::path, std::string> copy_beside(const fs::path& source, const fs::path& target) {
  auto in = open_regular(source);
  if (!in) return std::unexpected(std::move(in.error()));
  fs::path staged;
  HANDLE created = INVALID_HANDLE_VALUE;
  // CREATE_NEW refuses a taken name with ERROR_FILE_EXISTS, which leads to a fresh name, for up to
  // 100 tries. Any other error ends the call.
  for (int attempt = 0; attempt < 100 && created == INVALID_HANDLE_VALUE; ++attempt) {
    staged = own_name_beside(target);
    // Share mode 0 keeps any other handle off the staged file while it is written.
    created = CreateFileW(staged.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
      return std::unexpected(last_os_error_text());
  }
  if (created == INVALID_HANDLE_VALUE) return std::unexpected(os_error_text(ERROR_FILE_EXISTS));
  FileHandle out(created);
  DWORD failure = copy_bytes(in->get(), out.get());
  // close() is called here so that a failing close is reported; an error from copying takes
  // precedence over it.
  if (!out.close() && failure == 0) failure = GetLastError();
  if (failure != 0) {
    DeleteFileW(staged.c_str());
    return std::unexpected(os_error_text(static_cast<int>(failure)));
  }
  return staged;
}

std::expected<fs::path, std::string> move_aside(const fs::path& path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path aside = own_name_beside(path);
    // Without MOVEFILE_REPLACE_EXISTING an existing name is refused, never replaced.
    if (MoveFileExW(path.c_str(), aside.c_str(), 0)) return aside;
    const DWORD code = GetLastError();
    // Only a taken name leads to another attempt; any other code is returned as it stands.
    if (code != ERROR_ALREADY_EXISTS && code != ERROR_FILE_EXISTS)
      return std::unexpected(os_error_text(static_cast<int>(code)));
  }
  return std::unexpected(os_error_text(ERROR_FILE_EXISTS));
}

std::expected<void, std::string> rename_replacing(const fs::path& from, const fs::path& to) {
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return std::unexpected(last_os_error_text());
  return {};
}

}  // namespace velmo::os
