#pragma once
// Installing the WebView2 runtime when a Windows start finds none. The bootstrapper is fetched
// over HTTPS from the configured URL and checked before it runs: its minisign signature (the file
// at URL + ".minisig") must verify against the update key, with the trusted comment
// kBootstrapperComment, so neither a tampered download nor any other file the key signed (an
// update package) runs as the bootstrapper. The checked file, held open against writers from the
// check on, is then run silently ("/silent /install") and waited for; it is removed afterwards.
#include <chrono>
#include <expected>
#include <string>

#include "updater/https_client.hpp"

namespace velmo::updater {

inline constexpr const char* kBootstrapperComment = "velmo webview2-bootstrapper windows-x86_64";

struct BootstrapperSettings {
  std::string url;
  std::string pubkey;  // the update key, as the configuration gives it
  HttpsSettings https;
  HttpsLimits limits{std::chrono::seconds(20), std::chrono::seconds(600), std::chrono::seconds(60), 1024,
                     uint64_t(64) << 20};
  // The bootstrapper downloads and installs the runtime itself: it may take minutes.
  std::chrono::minutes max_run{15};
};

// Windows only (runtime_bootstrapper_windows.cpp). The error names the step that failed.
std::expected<void, std::string> install_webview_runtime(const BootstrapperSettings& settings);

}  // namespace velmo::updater
