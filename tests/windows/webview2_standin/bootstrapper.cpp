// A stand-in for the WebView2 runtime's bootstrapper, for the installed-update test under Wine:
// it "installs" the stand-in runtime for this user as the bootstrapper installs the real one
// (the DLL named by VELMO_STANDIN_RUNTIME copied into a version folder under %LOCALAPPDATA%,
// registered under EdgeUpdate\ClientState\{F3017226-...} value EBWebView), and appends its
// command line to the file VELMO_STANDIN_BOOTSTRAPPER_LOG names.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>

int wmain() {
  wchar_t log[MAX_PATH], runtime[MAX_PATH], local[MAX_PATH];
  if (!GetEnvironmentVariableW(L"VELMO_STANDIN_BOOTSTRAPPER_LOG", log, MAX_PATH) ||
      !GetEnvironmentVariableW(L"VELMO_STANDIN_RUNTIME", runtime, MAX_PATH) ||
      !GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH))
    return 3;
  if (FILE* f = _wfopen(log, L"a, ccs=UTF-8")) {
    std::fwprintf(f, L"%ls\n", GetCommandLineW());
    std::fclose(f);
  }
  const std::filesystem::path version_folder = std::filesystem::path(local) / L"VelmoStandInRuntime" / L"120.0.0.0";
  const std::filesystem::path dll = version_folder / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll";
  std::error_code ec;
  std::filesystem::create_directories(dll.parent_path(), ec);
  if (ec || !CopyFileW(runtime, dll.c_str(), FALSE)) return 4;
  HKEY key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER,
                      L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}", 0,
                      nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return 5;
  const std::wstring value = version_folder.native();
  LONG set = RegSetValueExW(key, L"EBWebView", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            DWORD((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return set == ERROR_SUCCESS ? 0 : 5;
}
