/*
 * Windows file reading, replacement of a file's contents by a rename, a check for empty folders,
 * and file identity stamps. Entry points taking a UTF-8 std::string turn it into UTF-16 with wide
 * before making a path, since a path built from a narrow string is read in the ANSI code page.
 * replace_file_contents writes a uniquely named temporary in the target's folder, flushes it, and
 * moves it over the target. file_stamp reads volume, file index, size and last write time through
 * one handle.
 */
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "os/fs_files.hpp"
#include "os/os_error.hpp"
#include "os/windows_file_handle.hpp"

namespace velmo::os {
namespace {

// Works in two passes: the first asks for the UTF-16 length and the second fills a string of
// exactly that length. An empty input returns at once, because a zero length makes the call fail.
std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

}  // namespace

namespace {

// Every byte of a regular file, or only its size once that is above `limit`.
std::expected<BoundedFile, std::string> read_regular_file_bounded(const std::filesystem::path& path,
                                                                  std::optional<uint64_t> limit) {
  // Sharing read, write and delete lets other programs go on using the file while it is read.
  FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return std::unexpected(last_os_error_text());
  // A pipe or a device (a console, NUL) is not a file of bytes to read to its end.
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return std::unexpected(std::string(not_a_regular_file_text));
  std::string content;
  LARGE_INTEGER size{};
  // The size only reserves room and allows an early limit check. When GetFileSizeEx fails or
  // reports zero, the loop still reads to the end. Example: a limit of 100 and a reported size of
  // 150 give {{}, 150} without a single read.
  if (GetFileSizeEx(file.get(), &size) && size.QuadPart > 0) {
    if (limit && static_cast<uint64_t>(size.QuadPart) > *limit)
      return BoundedFile{{}, static_cast<uint64_t>(size.QuadPart)};
    content.reserve(static_cast<size_t>(size.QuadPart));
  }
  char buffer[65536];
  for (;;) {
    // Checked before every read, so a file that grew past the limit after its size was taken stops
    // as soon as the bytes held pass it. It then reports the count read so far.
    if (limit && content.size() > *limit) return BoundedFile{{}, content.size()};
    DWORD n = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr)) return std::unexpected(last_os_error_text());
    if (n == 0) break;
    content.append(buffer, n);
  }
  return BoundedFile{std::move(content), std::nullopt};
}

}  // namespace

std::expected<std::string, std::string> read_regular_file(const std::filesystem::path& path) {
  auto read = read_regular_file_bounded(path, std::nullopt);
  if (!read) return std::unexpected(std::move(read.error()));
  return std::move(read->bytes);
}

// The UTF-8 text is widened first, so its characters survive into the path instead of going
// through the ANSI code page.
std::expected<std::string, std::string> read_whole_file(const std::string& path) {
  return read_regular_file(std::filesystem::path(wide(path)));
}

std::expected<BoundedFile, std::string> read_whole_file_within(const std::string& path, uint64_t limit) {
  return read_regular_file_bounded(std::filesystem::path(wide(path)), limit);
}

// The process id keeps names of different processes apart, and the atomic counter keeps apart
// those of threads in one process. Prefix ".velmo-" in process 1234 gives ".velmo-1234-0.tmp",
// then ".velmo-1234-1.tmp".
std::string temporary_file_name(std::string_view prefix, std::string_view suffix) {
  static std::atomic<unsigned> counter{0};
  std::string name(prefix);
  name.append(std::to_string(GetCurrentProcessId())).append("-").append(std::to_string(counter++)).append(suffix);
  return name;
}

std::expected<void, std::string> replace_file_contents(const std::string& path, std::string_view bytes) {
  std::wstring temporary;
  HANDLE created = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && created == INVALID_HANDLE_VALUE; ++attempt) {
    // A short name of its own in the target's folder: appended to the target's name it could pass
    // the 255-character limit of a name.
    const auto slash = path.find_last_of("\\/:");
    // The folder keeps its separator. A bare name leaves it empty, so the temporary goes in the
    // current folder, and "C:x" gives "C:".
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    temporary = wide(folder + temporary_file_name(".velmo-", ".tmp"));
    created = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    // CREATE_NEW fails on a name already taken, which moves on to the next name, up to 100 tries;
    // any other failure ends the call at once.
    if (created == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
      return std::unexpected(last_os_error_text());
  }
  if (created == INVALID_HANDLE_VALUE) return std::unexpected(os_error_text(ERROR_FILE_EXISTS));
  FileHandle file(created);
  auto fail = [&](DWORD code) -> std::expected<void, std::string> {
    file.close();
    DeleteFileW(temporary.c_str());
    return std::unexpected(os_error_text(static_cast<int>(code)));
  };
  size_t written = 0;
  while (written < bytes.size()) {
    // WriteFile takes a DWORD count, so the bytes go in pieces of at most 1 GiB, and a short write
    // continues from where it stopped.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - written, 1u << 30));
    DWORD n = 0;
    if (!WriteFile(file.get(), bytes.data() + written, chunk, &n, nullptr)) return fail(GetLastError());
    written += n;
  }
  // Flushed before the move so the bytes are on disk before the target's name leads to them.
  // MOVEFILE_WRITE_THROUGH makes the move return only once it is done on disk.
  if (!FlushFileBuffers(file.get())) return fail(GetLastError());
  if (!file.close()) return fail(GetLastError());
  if (!MoveFileExW(temporary.c_str(), wide(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return fail(GetLastError());
  return {};
}

// False for a missing path, for a file that is not a folder, or on any error while looking inside.
bool is_empty_folder(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path folder(wide(path));
  if (!std::filesystem::is_directory(folder, ec)) return false;
  const bool empty = std::filesystem::is_empty(folder, ec);
  return !ec && empty;
}

std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
  // FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened too, and FILE_READ_ATTRIBUTES asks for no
  // access to the bytes.
  FileHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.get(), &info)) return std::nullopt;
  // Joins two 32-bit halves: high 1 and low 2 give 0x100000002. The last write time stays in
  // FILETIME's 100-nanosecond units.
  const auto pair = [](DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; };
  return FileStamp{info.dwVolumeSerialNumber, pair(info.nFileIndexHigh, info.nFileIndexLow),
                   pair(info.nFileSizeHigh, info.nFileSizeLow),
                   static_cast<int64_t>(pair(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime))};
}

}  // namespace velmo::os
