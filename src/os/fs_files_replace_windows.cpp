/*
 * Windows side of the folder-replacing file steps: copying a regular file into a file made new,
 * renaming over an existing name, and an exclusive lock on a whole file. open_regular checks the
 * source before copy_bytes moves its bytes in 128 KiB steps. copy_to_new_file deletes its
 * half-made destination on any failure. FileLock keeps the lock's HANDLE as an integer and closes
 * it when the value goes.
 */
#include <windows.h>

#include <memory>
#include <utility>

#include "os/fs_files.hpp"
#include "os/fs_files_replace.hpp"
#include "os/os_error.hpp"
#include "os/windows_file_handle.hpp"

namespace velmo::os {

namespace fs = std::filesystem;

namespace {

// A folder is refused by its attributes before any open, with the text of ERROR_ACCESS_DENIED.
std::expected<FileHandle, std::string> open_regular(const fs::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::unexpected(last_os_error_text());
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return std::unexpected(os_error_text(ERROR_ACCESS_DENIED));
  // Sharing read, write and delete lets others keep using, or even remove, the source while it is
  // copied.
  FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return std::unexpected(last_os_error_text());
  // A pipe or a device (a console, NUL) is no file of bytes.
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return std::unexpected(std::string(not_a_regular_file_text));
  return file;
}

// 0 when every byte of `in` reached `out`, else the error code of the failing call.
DWORD copy_bytes(HANDLE in, HANDLE out) {
  // Reads until ReadFile gives zero bytes, the end of the file. Each chunk is written in full,
  // since WriteFile may take fewer bytes than asked. The answer is the GetLastError of the first
  // failing call.
  constexpr DWORD chunk = 128 * 1024;
  const auto buffer = std::make_unique_for_overwrite<char[]>(chunk);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(in, buffer.get(), chunk, &got, nullptr)) return GetLastError();
    if (got == 0) return 0;
    for (DWORD done = 0; done < got;) {
      DWORD put = 0;
      if (!WriteFile(out, buffer.get() + done, got - done, &put, nullptr)) return GetLastError();
      done += put;
    }
  }
}

}  // namespace

std::expected<void, std::string> copy_to_new_file(const fs::path& source, const fs::path& destination) {
  auto in = open_regular(source);
  if (!in) return std::unexpected(std::move(in.error()));
  // CREATE_NEW fails when the destination exists, and a share mode of zero keeps others out while
  // it fills.
  FileHandle out(
      CreateFileW(destination.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out.valid()) return std::unexpected(last_os_error_text());
  DWORD failure = copy_bytes(in->get(), out.get());
  // A close failure counts only when the copy itself succeeded, so the first reason is the one
  // reported.
  if (!out.close() && failure == 0) failure = GetLastError();
  if (failure != 0) {
    DeleteFileW(destination.c_str());
    return std::unexpected(os_error_text(static_cast<int>(failure)));
  }
  return {};
}

std::expected<void, std::string> rename_replacing(const fs::path& from, const fs::path& to) {
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return std::unexpected(last_os_error_text());
  return {};
}

std::expected<bool, std::string> rename_if_present(const fs::path& from, const fs::path& to) {
  // Only ERROR_FILE_NOT_FOUND answers false. A missing folder on the way (ERROR_PATH_NOT_FOUND),
  // or any other failure, comes back as an error text.
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  const DWORD code = GetLastError();
  if (code == ERROR_FILE_NOT_FOUND) return false;
  return std::unexpected(os_error_text(static_cast<int>(code)));
}

// The moved-from value keeps INVALID_HANDLE_VALUE, which the destructor skips, so the handle is
// closed once.
FileLock::FileLock(FileLock&& other) noexcept
    : handle_(std::exchange(other.handle_, reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE))) {}

FileLock::~FileLock() {
  const HANDLE handle = reinterpret_cast<HANDLE>(handle_);
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
}

std::expected<FileLock, std::string> lock_file(const fs::path& path) {
  FileHandle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return std::unexpected(last_os_error_text());
  // Like flock, the lock belongs to the handle: a second handle in this process waits too.
  OVERLAPPED whole{};
  // The zeroed OVERLAPPED starts the range at offset 0, and MAXDWORD twice spans every byte.
  // Without LOCKFILE_FAIL_IMMEDIATELY the call waits until the lock is free.
  if (!LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole))
    return std::unexpected(last_os_error_text());
  // release hands the handle over so FileHandle does not close it; the close in ~FileLock ends the
  // lock.
  return FileLock(reinterpret_cast<std::intptr_t>(file.release()));
}

}  // namespace velmo::os
