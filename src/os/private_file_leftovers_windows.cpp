// The start-up removal of the targets files that an ended process left in the temporary folder.
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "os/private_file.hpp"

namespace velmo::os {
namespace {

// The id of the process that made a file of ours, from its name "velmo-<pid>-<n>-<ticks>.tmp".
std::optional<DWORD> maker_of(std::wstring_view name) {
  constexpr std::wstring_view prefix = L"velmo-", suffix = L".tmp";
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return std::nullopt;
  name = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  std::optional<DWORD> pid;
  int numbers = 0;
  for (size_t start = 0; start <= name.size(); ++numbers) {
    const size_t end = std::min(name.find(L'-', start), name.size());
    const auto digits = name.substr(start, end - start);
    if (digits.empty() || digits.size() > 20) return std::nullopt;
    unsigned long long value = 0;
    for (const wchar_t c : digits) {
      if (c < L'0' || c > L'9') return std::nullopt;
      value = value * 10 + static_cast<unsigned>(c - L'0');
    }
    if (numbers == 0) {
      if (value > MAXDWORD) return std::nullopt;
      pid = static_cast<DWORD>(value);
    }
    start = end + 1;
  }
  return numbers == 3 ? pid : std::nullopt;
}

bool still_runs(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  // Access denied: a process of another user's runs under that id.
  if (!process) return GetLastError() != ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  CloseHandle(process);
  return running;
}

}  // namespace

void remove_private_file_leftovers() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return;
  const std::wstring base(folder, length);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((base + L"velmo-*.tmp").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    const auto pid = maker_of(found.cFileName);
    if (pid && *pid != GetCurrentProcessId() && !still_runs(*pid)) DeleteFileW((base + found.cFileName).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace velmo::os
