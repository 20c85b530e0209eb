#include "wp/fs_text.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "common/text.hpp"
#include "os/fs_files.hpp"
#include "os/os_error.hpp"
#include "os/utf8_path.hpp"

#ifdef _WIN32
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmo::wp {

namespace fs = std::filesystem;

std::string fs_error_text(const std::error_code& error) {
#ifdef _WIN32
  if (error.category() != std::system_category()) {
    return std::string(common::trim_white_space(error.message())) + " (os error " + std::to_string(error.value()) + ")";
  }
#endif
  return os::os_error_text(error.value());
}

namespace {

#ifdef _WIN32
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File open_for_reading(const std::wstring& path) { return File(_wfopen(path.c_str(), L"rb")); }

std::optional<uint64_t> open_file_size(const File& file) {
  struct _stat64 st;
  if (_fstat64(_fileno(file.get()), &st) != 0 || (st.st_mode & _S_IFDIR)) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

// Reads up to `size` bytes; -1 on a read error.
long long read_some(const File& file, char* buffer, size_t size) {
  const size_t n = std::fread(buffer, 1, size, file.get());
  if (n == 0 && std::ferror(file.get())) return -1;
  return static_cast<long long>(n);
}
bool is_open(const File& file) { return file != nullptr; }
#else
struct File {
  int fd = -1;
  explicit File(int descriptor) : fd(descriptor) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() {
    if (fd >= 0) ::close(fd);
  }
  File(File&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  File& operator=(File&& other) noexcept {
    if (this != &other) {
      if (fd >= 0) ::close(fd);
      fd = std::exchange(other.fd, -1);
    }
    return *this;
  }
};

// Non-blocking, so that opening a named pipe cannot wait forever for a writer; it changes
// nothing for a regular file.
constexpr int read_flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;

File open_for_reading(const std::string& path) { return File(::open(path.c_str(), read_flags)); }

// Only a regular file has bytes to compare: a pipe would block and a device (/dev/zero behind a
// link) would never end, so either counts as unreadable.
std::optional<uint64_t> open_file_size(const File& file) {
  struct stat st;
  if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

long long read_some(const File& file, char* buffer, size_t size) {
  for (;;) {
    const ssize_t n = ::read(file.fd, buffer, size);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}
bool is_open(const File& file) { return file.fd >= 0; }
#endif

constexpr size_t chunk_size = 64 * 1024;

// Reads exactly `size` bytes; false on a read error or an early end.
bool read_exactly(const File& file, char* buffer, size_t size) {
  while (size > 0) {
    const long long n = read_some(file, buffer, size);
    if (n <= 0) return false;
    buffer += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::optional<std::string> read_file_bytes(const fs::path& path) {
  auto content = os::read_regular_file(path);
  if (!content) return std::nullopt;
  return std::move(*content);
}

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

void drop_byte_order_mark(std::string& text) {
  if (std::string_view(text).starts_with(byte_order_mark)) text.erase(0, byte_order_mark.size());
}

// The length of the text without a UTF-8 sequence that the end cuts short.
size_t without_cut_sequence(std::string_view text) {
  // Step back over at most three continuation bytes to the last lead byte.
  size_t lead = text.size();
  for (size_t back = 0; back < 4 && lead > 0; ++back) {
    const auto c = static_cast<unsigned char>(text[--lead]);
    if ((c & 0xC0) == 0x80) continue;
    const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return text.size() - lead < length ? lead : text.size();
  }
  return text.size();
}

}  // namespace

std::optional<std::string> read_utf8_file(const fs::path& path) {
  auto content = read_file_bytes(path);
  if (!content || !common::is_valid_utf8(*content)) return std::nullopt;
  drop_byte_order_mark(*content);
  return content;
}

std::optional<std::string> read_utf8_head(const fs::path& path, size_t limit) {
  File file = open_for_reading(path.native());
  if (!is_open(file) || !open_file_size(file)) return std::nullopt;
  std::string head(limit, '\0');
  size_t got = 0;
  while (got < limit) {
    const long long n = read_some(file, head.data() + got, limit - got);
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  head.resize(got == limit ? without_cut_sequence(std::string_view(head)) : got);
  if (!common::is_valid_utf8(head)) return std::nullopt;
  drop_byte_order_mark(head);
  return head;
}

fs::path::string_type native_join(const fs::path& base, std::string_view relative_path) {
#ifdef _WIN32
  return (base / os::path_from_utf8(relative_path)).native();
#else
  // Plain concatenation: no component splitting for each of thousands of files.
  fs::path::string_type joined;
  joined.reserve(base.native().size() + 1 + relative_path.size());
  joined.append(base.native());
  if (!joined.empty() && joined.back() != '/') joined.push_back('/');
  joined.append(relative_path);
  return joined;
#endif
}

namespace {

using Buffers = std::unique_ptr<char[]>;

// Room for one chunk of each file; left uninitialised, since every byte compared is read first.
Buffers make_buffers() { return std::make_unique_for_overwrite<char[]>(2 * chunk_size); }

// Whether two open files differ in size or bytes; a failed size or read counts as different.
bool open_files_differ(const File& fa, const File& fb, const Buffers& buffers) {
  const auto size_a = open_file_size(fa);
  const auto size_b = open_file_size(fb);
  if (!size_a || !size_b || *size_a != *size_b) return true;
  char* ba = buffers.get();
  char* bb = ba + chunk_size;
  // Both sizes are known and equal, so the comparison reads exactly that many bytes of each.
  uint64_t left = *size_a;
  while (left > 0) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(left, chunk_size));
    if (!read_exactly(fa, ba, want) || !read_exactly(fb, bb, want)) return true;
    if (std::memcmp(ba, bb, want) != 0) return true;
    left -= want;
  }
  return false;
}

}  // namespace

bool files_differ(const fs::path::string_type& a, const fs::path::string_type& b) {
  // Opened first and sized through the handles, so each path is looked up once.
  File fa = open_for_reading(a);
  if (!is_open(fa)) return true;
  File fb = open_for_reading(b);
  if (!is_open(fb)) return true;
  return open_files_differ(fa, fb, make_buffers());
}

#ifdef _WIN32
struct FileComparer::Folders {
  Buffers buffers = make_buffers();
};

FileComparer::FileComparer(fs::path a_root, fs::path b_root)
    : a_root_(std::move(a_root)), b_root_(std::move(b_root)), folders_(std::make_unique<Folders>()) {}
FileComparer::~FileComparer() = default;

bool FileComparer::differ(std::string_view relative_path) {
  File fa = open_for_reading(native_join(a_root_, relative_path));
  if (!is_open(fa)) return true;
  File fb = open_for_reading(native_join(b_root_, relative_path));
  if (!is_open(fb)) return true;
  return open_files_differ(fa, fb, folders_->buffers);
}
#else
// The two folders that hold the previous path, kept open: files are then opened by their name
// alone instead of walking the whole path again for every file.
struct FileComparer::Folders {
  std::string relative;
  bool opened = false;
  File a{-1};
  File b{-1};
  Buffers buffers = make_buffers();
};

FileComparer::FileComparer(fs::path a_root, fs::path b_root)
    : a_root_(std::move(a_root)), b_root_(std::move(b_root)), folders_(std::make_unique<Folders>()) {}
FileComparer::~FileComparer() = default;

bool FileComparer::differ(std::string_view relative_path) {
  const size_t slash = relative_path.rfind('/');
  const std::string_view folder = slash == std::string_view::npos ? std::string_view{} : relative_path.substr(0, slash);
  const std::string_view name = slash == std::string_view::npos ? relative_path : relative_path.substr(slash + 1);
  if (!folders_->opened || folders_->relative != folder) {
    auto open_folder = [&](const fs::path& root) {
      const std::string path = folder.empty() ? root.native() : native_join(root, folder);
      return File(::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    };
    folders_->a = open_folder(a_root_);
    folders_->b = open_folder(b_root_);
    folders_->relative.assign(folder);
    folders_->opened = true;
  }
  if (!is_open(folders_->a) || !is_open(folders_->b)) return true;
  const std::string leaf(name);
  File fa(::openat(folders_->a.fd, leaf.c_str(), read_flags));
  if (!is_open(fa)) return true;
  File fb(::openat(folders_->b.fd, leaf.c_str(), read_flags));
  if (!is_open(fb)) return true;
  return open_files_differ(fa, fb, folders_->buffers);
}
#endif

bool is_same_or_inside(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

std::optional<FileId> file_id(const fs::path& path) {
#ifdef _WIN32
  HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  const BOOL ok = GetFileInformationByHandle(handle, &info);
  CloseHandle(handle);
  if (!ok) return std::nullopt;
  return FileId{info.dwVolumeSerialNumber, (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
#else
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
#endif
}

}  // namespace velmo::wp
