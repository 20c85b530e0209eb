// A stand-in for svn.exe in the Windows tests. Its arguments come through the C run-time's own
// parser (wmain), so they show what a real svn would read. Its environment says what to do:
//   FAKE_SVN_RECORD=<file>   write each argument, NUL-terminated, to <file> and the bytes of
//                            standard input to <file>.stdin (the argument file appears last);
//                            the file an argument "--targets" names is copied to <file>.targets
//   FAKE_SVN_ECHO_ARGS=1     write each argument, NUL-terminated, to standard output
//   FAKE_SVN_ECHO_STDIN=1    copy standard input to standard error
//   FAKE_SVN_OUT, FAKE_SVN_ERR        text for standard output / standard error
//   FAKE_SVN_OUT_HEX=<hex>   raw bytes for standard output
//   FAKE_SVN_BULK=<n>        n bytes to each stream, alternating in small chunks
//   FAKE_SVN_GRANDCHILD=<file>  start a hanging copy of itself that shares its standard
//                            streams, and write that copy's process id to <file>
//   FAKE_SVN_SLEEP_MS=<n>    wait n milliseconds before exiting
//   FAKE_SVN_WAIT_FILE=<file>  wait (up to two minutes) until <file> exists before exiting
//   FAKE_SVN_HANG=1          never exit
//   FAKE_SVN_EXIT=<n>        exit code (unsigned 32-bit, default 0)
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

std::string utf8(const wchar_t* text, size_t len) {
  if (len == 0) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(len), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(len), out.data(), n, nullptr, nullptr);
  return out;
}

bool env(const wchar_t* name, std::wstring& value) {
  DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) return false;
  value.assign(n, L'\0');
  n = GetEnvironmentVariableW(name, value.data(), n);
  value.resize(n);
  return true;
}

void write_all(HANDLE h, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD n = 0;
    if (!WriteFile(h, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &n, nullptr)) return;
    done += n;
  }
}

std::string read_stdin() {
  std::string bytes;
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
  return bytes;
}

void write_file(const std::wstring& path, const std::string& bytes) {
  std::wstring partial = path + L".partial";
  HANDLE h = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) ExitProcess(90);
  write_all(h, bytes);
  CloseHandle(h);
  if (!MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) ExitProcess(91);
}

void start_grandchild(const std::wstring& pid_file) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  SetEnvironmentVariableW(L"FAKE_SVN_GRANDCHILD", nullptr);
  SetEnvironmentVariableW(L"FAKE_SVN_RECORD", nullptr);
  // The grandchild hangs; this process goes on as it was asked to.
  std::wstring own_hang;
  const bool hangs = env(L"FAKE_SVN_HANG", own_hang);
  SetEnvironmentVariableW(L"FAKE_SVN_HANG", L"1");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  std::wstring command = L"\"" + std::wstring(self) + L"\"";
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(self, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info))
    ExitProcess(92);
  if (!hangs) SetEnvironmentVariableW(L"FAKE_SVN_HANG", nullptr);
  write_file(pid_file, std::to_string(info.dwProcessId));
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  std::wstring value;

  std::string args;
  for (int i = 1; i < argc; ++i) {
    args += utf8(argv[i], wcslen(argv[i]));
    args.push_back('\0');
  }
  std::string input;
  bool want_stdin = env(L"FAKE_SVN_ECHO_STDIN", value) || env(L"FAKE_SVN_RECORD", value);
  if (want_stdin) input = read_stdin();
  if (env(L"FAKE_SVN_RECORD", value)) {
    write_file(value + L".stdin", input);
    for (int i = 1; i + 1 < argc; ++i) {
      if (std::wstring(argv[i]) == L"--targets" && !CopyFileW(argv[i + 1], (value + L".targets").c_str(), FALSE))
        ExitProcess(93);
    }
    write_file(value, args);
  }
  if (env(L"FAKE_SVN_ECHO_ARGS", value)) write_all(out, args);
  if (env(L"FAKE_SVN_ECHO_STDIN", value)) write_all(err, input);
  if (env(L"FAKE_SVN_OUT", value)) write_all(out, utf8(value.data(), value.size()));
  if (env(L"FAKE_SVN_ERR", value)) write_all(err, utf8(value.data(), value.size()));
  if (env(L"FAKE_SVN_OUT_HEX", value)) {
    std::string bytes;
    for (size_t i = 0; i + 1 < value.size(); i += 2)
      bytes.push_back(static_cast<char>(std::wcstoul(value.substr(i, 2).c_str(), nullptr, 16)));
    write_all(out, bytes);
  }
  if (env(L"FAKE_SVN_BULK", value)) {
    size_t left = std::wcstoull(value.c_str(), nullptr, 10);
    const std::string out_chunk(1000, 'o'), err_chunk(1000, 'e');
    while (left > 0) {
      size_t n = left < 1000 ? left : 1000;
      write_all(out, out_chunk.substr(0, n));
      write_all(err, err_chunk.substr(0, n));
      left -= n;
    }
  }
  if (env(L"FAKE_SVN_GRANDCHILD", value)) start_grandchild(value);
  if (env(L"FAKE_SVN_SLEEP_MS", value)) Sleep(static_cast<DWORD>(std::wcstoul(value.c_str(), nullptr, 10)));
  if (env(L"FAKE_SVN_WAIT_FILE", value)) {
    for (int tick = 0; tick < 12000 && GetFileAttributesW(value.c_str()) == INVALID_FILE_ATTRIBUTES; ++tick) Sleep(10);
  }
  if (env(L"FAKE_SVN_HANG", value)) Sleep(INFINITE);
  UINT code = 0;
  if (env(L"FAKE_SVN_EXIT", value)) code = static_cast<UINT>(std::wcstoul(value.c_str(), nullptr, 10));
  ExitProcess(code);
}
