// Velmo's built-in configuration: constant values, built once on the configuration thread.
#include "app/build_context.hpp"

#include <stdexcept>

#include "app/embedded_assets.hpp"

namespace velmo::app {
namespace {

// Set by the build (src/app/CMakeLists.txt): a release build gives its own values.
constexpr const char* kVersion = VELMO_VERSION;
// The development address is checked by parsed_dev_url when build_context runs, not at compile
// time.
constexpr const char* kDevUrl = "http://localhost:1420/";
constexpr const char* kUpdateEndpoint = VELMO_UPDATE_ENDPOINT;
// The public half of the key that signs update packages (minisign, base64 of the key file).
constexpr const char* kUpdaterPubkey = VELMO_UPDATER_PUBKEY;

// A version that is not plain semver throws runtime_error with the parser's message, so a bad
// build value stops build_context.
shell::SemVer parsed_version(const char* text) {
  auto version = shell::parse_plain_semver(text);
  if (!version) throw std::runtime_error(version.error());
  return *version;
}

// The development address must be an absolute http(s) URL with a host.
std::string parsed_dev_url(const char* text) {
  // Rejects text that parse_origin cannot read, or whose scheme is neither http nor https; on
  // success it returns the original text, not the parsed origin.
  auto origin = shell::parse_origin(text);
  if (!origin || (origin->scheme != "http" && origin->scheme != "https"))
    throw std::runtime_error(std::string("invalid development server address ") + text);
  return text;
}

// The window opens at 1100 × 720, with 860 × 600 as the smallest size it can be resized to.
shell::WindowConfig main_window() {
  shell::WindowConfig w;
  w.label = "main";
  w.title = "Velmo";
  w.url = "index.html";
  w.width = 1100;
  w.height = 720;
  w.min_width = 860;
  w.min_height = 600;
  w.create = true;
  w.center = false;
  w.resizable = w.maximizable = w.minimizable = w.closable = true;
  w.maximized = w.fullscreen = false;
  w.visible = w.focus = w.focusable = true;
  w.decorations = w.shadow = true;
  w.transparent = false;
  w.always_on_top = w.always_on_bottom = w.visible_on_all_workspaces = false;
  w.skip_taskbar = w.content_protected = false;
  w.drag_drop_enabled = true;
  w.zoom_hotkeys_enabled = false;
  w.autofill = true;
  w.javascript = true;
  w.incognito = w.browser_extensions = false;
  w.use_https_scheme = false;
  return w;
}

}  // namespace

shell::AppContext build_context() {
  shell::AppContext c;
  c.product_name = "Velmo";
  c.version = parsed_version(kVersion);
  c.identifier = "com.dorlemix.velmo";
  // Reuses the version parsed just above, so the package and the app always report the same
  // version.
  c.package = shell::PackageInfo{"Velmo", c.version, "Velmo - a cross-platform Subversion client", "you", "dorlemix"};
  c.windows.push_back(main_window());
  // Builds from the relative "../dist" folder, with the development address validated by
  // parsed_dev_url.
  c.build = shell::BuildConfig{"../dist", parsed_dev_url(kDevUrl)};
  c.security = shell::SecurityConfig{std::nullopt, false, false, false};
  c.bundle = shell::BundleConfig{
      {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico"},
      "../LICENSE",
      "downloadBootstrapper",
      true,
      VELMO_WEBVIEW2_BOOTSTRAPPER_URL};
  // Configures the updater with a single endpoint and the signing key, and sets a passive install
  // mode on Windows.
  c.plugins = nlohmann::json{{"updater",
                              {{"endpoints", nlohmann::json::array({kUpdateEndpoint})},
                               {"pubkey", kUpdaterPubkey},
                               {"windows", {{"installMode", "passive"}}}}}};
  // Permissions, opener scope, assets and icon come from the helpers in embedded_assets.hpp;
  // build_context makes no checks on them.
  c.permissions = page_permissions();
  c.opener_scope = opener_url_scope();
  c.assets = embedded_assets();
  c.icon = window_icon();
  return c;
}

}  // namespace velmo::app
