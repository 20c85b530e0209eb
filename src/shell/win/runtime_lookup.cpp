/*
 * Locates a WebView2 environment-creation entry point and keeps the module that exports it loaded.
 * find_runtime tries candidates in a fixed order, each through Lookup::try_module, which appends
 * one line per candidate to tried. The first success fills a Runtime with the module handle, a
 * description, and one of the two entry pointers; create_environment later calls whichever pointer
 * is set. If every candidate fails, the collected lines are joined by tried_text into the error
 * message.
 */
#include "shell/win/runtime_lookup.hpp"

#include <shlobj.h>

#include <optional>
#include <string_view>

#include "os/os_error.hpp"
#include "os/windows_wide.hpp"

namespace velmo::shell::win {
namespace {

namespace fs = std::filesystem;
using os::wide_to_utf8;

constexpr const wchar_t* kRuntimeGuid = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr const wchar_t* kLoaderName = L"WebView2Loader.dll";

std::string utf8(const fs::path& path) { return wide_to_utf8(path.native()); }

// A text value of the 32-bit registry view; nothing when the key or value is absent or empty.
std::optional<std::wstring> registry_text(HKEY root, const std::wstring& subkey, const wchar_t* name) {
  HKEY key = nullptr;
  // KEY_WOW64_32KEY reads the 32-bit registry view even from a 64-bit process.
  if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
    return std::nullopt;
  DWORD type = 0, size = 0;
  std::optional<std::wstring> value;
  // The first query passes no buffer and only learns the type and the size in bytes. Only a REG_SZ
  // value with a nonzero size is then read.
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ && size > 0) {
    std::wstring text(size / sizeof(wchar_t), L'\0');
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) == ERROR_SUCCESS) {
      // Stored data may or may not end in a terminator, so the text is cut at the first null.
      // Example: "1.2" stored with its terminator is 8 bytes, giving 4 wide characters, trimmed
      // here to 3.
      text.resize(wcsnlen(text.c_str(), text.size()));
      if (!text.empty()) value = std::move(text);
    }
  }
  RegCloseKey(key);
  return value;
}

std::optional<fs::path> program_files_x86() {
  PWSTR folder = nullptr;
  std::optional<fs::path> out;
  // The folder string is freed whether or not the call succeeded; CoTaskMemFree accepts null.
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramFilesX86, 0, nullptr, &folder))) out = fs::path(folder);
  CoTaskMemFree(folder);
  return out;
}

struct Lookup {
  std::vector<std::string> tried;

  // Loads dll and finds export; records what happened. True when usable.
  bool try_module(const fs::path& dll, const char* entry, const std::string& via, Runtime& out) {
    std::error_code ec;
    // A missing file is recorded and never passed to LoadLibraryExW.
    if (!fs::is_regular_file(dll, ec)) {
      tried.push_back(via + utf8(dll) + " (not present)");
      return false;
    }
    // For an absolute path, LOAD_WITH_ALTERED_SEARCH_PATH makes the DLL's own folder the first
    // place searched for its dependencies.
    HMODULE module = LoadLibraryExW(dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) {
      tried.push_back(via + utf8(dll) + " (cannot be loaded: " + os::last_os_error_text() + ")");
      return false;
    }
    FARPROC proc = GetProcAddress(module, entry);
    if (!proc) {
      tried.push_back(via + utf8(dll) + " (no " + entry + ")");
      // The module is freed only when the export is missing. On success its handle moves to
      // out.module and stays loaded.
      FreeLibrary(module);
      return false;
    }
    tried.push_back(via + utf8(dll) + " (found)");
    out.description = utf8(dll);
    out.module = module;
    // The entry name decides which pointer is filled, so callers pass one of the two wv2 export
    // names.
    if (std::string_view(entry) == wv2::kLoaderExport)
      out.loader_entry = reinterpret_cast<wv2::CreateWithOptionsFn>(reinterpret_cast<void*>(proc));
    else
      out.runtime_entry = reinterpret_cast<wv2::CreateInternalFn>(reinterpret_cast<void*>(proc));
    return true;
  }

  bool try_installed(const fs::path& version_folder, const std::string& via, Runtime& out) {
    // Example: folder D:\rt gives D:\rt\EBWebView\x64\EmbeddedBrowserWebView.dll.
    return try_module(version_folder / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll", wv2::kRuntimeExport, via,
                      out);
  }
};

}  // namespace

HRESULT Runtime::create_environment(const std::wstring& user_data_folder,
                                    wv2::EnvironmentCompletedHandler* handler) const {
  // The loader entry wins if both are set. A default Runtime with neither set returns E_FAIL.
  if (loader_entry) return loader_entry(nullptr, user_data_folder.c_str(), nullptr, handler);
  if (runtime_entry) return runtime_entry(true, 0, user_data_folder.c_str(), nullptr, handler);
  return E_FAIL;
}

// An empty list gives just "tried: ".
std::string tried_text(const std::vector<std::string>& tried) {
  std::string out = "tried: ";
  for (size_t i = 0; i < tried.size(); ++i) {
    if (i) out += "; ";
    out += tried[i];
  }
  return out;
}

std::expected<Runtime, std::string> find_runtime(const fs::path& exe_folder) {
  Lookup lookup;
  Runtime runtime;
  // Copies the lines gathered so far into the result, so a success also reports the candidates
  // that failed before it.
  auto found = [&]() {
    runtime.tried = lookup.tried;
    return runtime;
  };
  // The empty via prefix makes the loader's tried line just its path and outcome.
  if (lookup.try_module(exe_folder / kLoaderName, wv2::kLoaderExport, "", runtime)) return found();

  const std::wstring client_state = std::wstring(L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\") + kRuntimeGuid;
  const std::wstring clients = std::wstring(L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\") + kRuntimeGuid;
  const std::string client_state_text = wide_to_utf8(client_state);
  const std::string clients_text = wide_to_utf8(clients);
  const std::pair<HKEY, const char*> roots[] = {{HKEY_LOCAL_MACHINE, "HKLM\\"}, {HKEY_CURRENT_USER, "HKCU\\"}};

  for (const auto& [root, root_name] : roots) {
    // Each line for this key starts with the root, key and value name, e.g.
    // "HKLM\SOFTWARE\Microsoft\EdgeUpdate\ClientState\<id> EBWebView: (not set)".
    const std::string via = std::string(root_name) + client_state_text + " EBWebView: ";
    auto folder = registry_text(root, client_state, L"EBWebView");
    if (!folder) {
      lookup.tried.push_back(via + "(not set)");
      continue;
    }
    if (lookup.try_installed(fs::path(*folder), via, runtime)) return found();
  }
  for (const auto& [root, root_name] : roots) {
    const std::string via = std::string(root_name) + clients_text + " pv: ";
    auto version = registry_text(root, clients, L"pv");
    if (!version) {
      lookup.tried.push_back(via + "(not set)");
      continue;
    }
    // The known folder is looked up only after a pv value has been found for this root.
    auto base = program_files_x86();
    if (!base) {
      lookup.tried.push_back(via + wide_to_utf8(*version) + " (no Program Files (x86) folder)");
      continue;
    }
    // Example: pv 1.2 with base C:\PF gives C:\PF\Microsoft\EdgeWebView\Application\1.2, and
    // try_installed then appends EBWebView\x64 and the DLL name.
    if (lookup.try_installed(*base / L"Microsoft" / L"EdgeWebView" / L"Application" / *version, via, runtime))
      return found();
  }
  return std::unexpected("no WebView2 runtime found (" + tried_text(lookup.tried) + ")");
}

}  // namespace velmo::shell::win
