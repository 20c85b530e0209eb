#pragma once
// Helpers of the Windows tests: where the fake svn is, temporary folders, process environment.
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "os/utf8_path.hpp"

namespace velmo::windows_test {

namespace fs = std::filesystem;

inline fs::path test_exe_folder() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return fs::path(self).parent_path();
}

// The fake svn.exe built next to the tests (tests/windows/fake_svn_exe.cpp).
inline fs::path fake_svn() { return test_exe_folder() / L"fake" / L"svn.exe"; }

// A fresh folder under the temporary folder, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder() {
    std::random_device random;
    path_ = fs::temp_directory_path() /
            (L"velmo-test-" + std::to_wstring(random()) + std::to_wstring(GetCurrentProcessId()));
    fs::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Sets (or with nullopt removes) a variable of the test process for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const wchar_t* name, std::optional<std::wstring> value) : name_(name) {
    DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
    if (n > 0) {
      std::wstring old(n, L'\0');
      old.resize(GetEnvironmentVariableW(name, old.data(), n));
      old_ = old;
    }
    SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
  }
  ~ScopedEnv() { SetEnvironmentVariableW(name_.c_str(), old_ ? old_->c_str() : nullptr); }

 private:
  std::wstring name_;
  std::optional<std::wstring> old_;
};

// The whole content of a file, byte for byte (empty when it cannot be read).
inline std::string read_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// NUL-terminated elements, as the fake svn writes its arguments.
inline std::vector<std::string> split_nul(const std::string& bytes) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\0') {
      parts.push_back(bytes.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// Waits up to `limit` for a file to appear.
inline bool wait_for_file(const fs::path& path, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (fs::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return fs::exists(path);
}

}  // namespace velmo::windows_test
