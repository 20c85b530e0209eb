#pragma once
// The application context the shell is built from: the built-in configuration, the page
// permissions, the embedded page files and the window icon. Constant once built.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/semver.hpp"
#include "shell/assets.hpp"
#include "shell/permission_table.hpp"

namespace velmo::shell {

using common::SemVer;

// "MAJOR.MINOR.PATCH" with decimal numbers and no leading zeros, nothing before or after: the
// application's own version (pre-release and build suffixes are not used by Velmo and are refused).
std::expected<SemVer, std::string> parse_plain_semver(std::string_view text);

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string description;
  std::string authors;
  std::string package_name;
};

struct WindowConfig {
  std::string label;
  std::string title;
  std::string url;  // an embedded asset, relative to the app's own origin
  int width = 800;
  int height = 600;
  std::optional<int> min_width, min_height, max_width, max_height;
  bool create = true;
  bool center = false;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool maximized = false, fullscreen = false;
  bool visible = true, focus = true, focusable = true;
  bool decorations = true, shadow = true, transparent = false;
  bool always_on_top = false, always_on_bottom = false, visible_on_all_workspaces = false;
  bool skip_taskbar = false, content_protected = false;
  bool drag_drop_enabled = true;
  bool zoom_hotkeys_enabled = false;
  bool autofill = true;
  bool javascript = true;
  bool incognito = false, browser_extensions = false;
  bool use_https_scheme = false;
};

struct BuildConfig {
  std::string frontend_dist;
  std::string dev_url;  // parsed while the configuration is built
};

struct SecurityConfig {
  std::optional<std::string> csp;  // none: nothing served carries a policy
  bool freeze_prototype = false;
  bool asset_protocol = false;
  bool with_global_api = false;
};

struct BundleConfig {
  std::vector<std::string> icons;
  std::string licence_file;
  std::string webview_install_mode;  // "downloadBootstrapper" and the like
  bool webview_install_silent = true;
  // Where a start on Windows without the web-view runtime fetches its bootstrapper (HTTPS; the
  // signature beside it, URL + ".minisig").
  std::string webview_bootstrapper_url;
};

// 8-bit RGBA pixels, row by row, no padding.
struct WindowIcon {
  int width = 0;
  int height = 0;
  std::string_view rgba;
};

struct AppContext {
  std::string product_name;
  SemVer version;
  std::string identifier;
  PackageInfo package;
  std::vector<WindowConfig> windows;
  BuildConfig build;
  SecurityConfig security;
  BundleConfig bundle;
  // Settings of the platform services by plugin name ("updater": endpoints, pubkey, windows).
  nlohmann::json plugins = nlohmann::json::object();
  PermissionTable permissions;
  UrlScope opener_scope;
  EmbeddedAssets assets;
  WindowIcon icon;
};

}  // namespace velmo::shell
