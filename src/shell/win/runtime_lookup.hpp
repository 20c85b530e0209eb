#pragma once
// Finding the WebView2 runtime: WebView2Loader.dll beside the executable; otherwise the installed
// runtime through its registration, per machine then per user; otherwise through the version key.
#include <windows.h>

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/win/webview2_com.hpp"

namespace velmo::shell::win {

struct Runtime {
  std::string description;         // what was chosen, e.g. "C:\app\WebView2Loader.dll"
  std::vector<std::string> tried;  // every candidate looked at, with what was found
  HMODULE module = nullptr;
  wv2::CreateWithOptionsFn loader_entry = nullptr;  // set for the loader
  wv2::CreateInternalFn runtime_entry = nullptr;    // set for an installed runtime

  // Starts creating the environment; the handler is called later through the message loop.
  HRESULT create_environment(const std::wstring& user_data_folder, wv2::EnvironmentCompletedHandler* handler) const;
};

// The first candidate that loads and exports its entry point; otherwise the list of what was
// tried, as one line.
std::expected<Runtime, std::string> find_runtime(const std::filesystem::path& exe_folder);

// "tried: A; B; C" for messages.
std::string tried_text(const std::vector<std::string>& tried);

}  // namespace velmo::shell::win
