/*
 * Checks the values build_context returns: identity and package data, the single main window and
 * each of its flags, bundle and security settings, the updater plugin section, icons, and the
 * parsing of plain semantic versions. Each test calls build_context afresh and compares fields
 * with fixed expected values.
 */
#include <gtest/gtest.h>

#include <sodium.h>

#include "app/build_context.hpp"

namespace velmo::app {
namespace {

TEST(Configuration, IdentityAndPackage) {
  auto c = build_context();
  EXPECT_EQ(c.product_name, "Velmo");
  EXPECT_EQ(c.version.text(), "0.5.4");
  EXPECT_EQ(c.identifier, "com.dorlemix.velmo");
  EXPECT_EQ(c.package.name, "Velmo");
  EXPECT_EQ(c.package.version.text(), "0.5.4");
  EXPECT_EQ(c.package.description, "Velmo - a cross-platform Subversion client");
  EXPECT_EQ(c.package.package_name, "dorlemix");
}

TEST(Configuration, TheOneMainWindow) {
  auto c = build_context();
  ASSERT_EQ(c.windows.size(), 1u);
  const auto& w = c.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.title, "Velmo");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.width, 1100);
  EXPECT_EQ(w.height, 720);
  EXPECT_EQ(w.min_width, 860);
  EXPECT_EQ(w.min_height, 600);
  EXPECT_FALSE(w.max_width);
  EXPECT_FALSE(w.max_height);
  // Every flag in this line must be true and every flag in the next false.
  EXPECT_TRUE(w.create && w.resizable && w.maximizable && w.minimizable && w.closable && w.visible && w.focus);
  EXPECT_FALSE(w.center || w.maximized || w.fullscreen || w.transparent || w.always_on_top);
  EXPECT_FALSE(w.zoom_hotkeys_enabled);
  EXPECT_TRUE(w.drag_drop_enabled);
  EXPECT_FALSE(w.use_https_scheme);
}

// Every flag of the one window, as the shell reads it when it creates the window.
TEST(Configuration, EveryWindowFlag) {
  const auto c = build_context();
  ASSERT_EQ(c.windows.size(), 1u);
  const auto& w = c.windows[0];
  // Each pair holds the field's value and the expected one, so a failure message names the flag.
  const std::pair<const char*, std::pair<bool, bool>> flags[] = {
      {"create", {w.create, true}},
      {"center", {w.center, false}},
      {"resizable", {w.resizable, true}},
      {"maximizable", {w.maximizable, true}},
      {"minimizable", {w.minimizable, true}},
      {"closable", {w.closable, true}},
      {"maximized", {w.maximized, false}},
      {"fullscreen", {w.fullscreen, false}},
      {"visible", {w.visible, true}},
      {"focus", {w.focus, true}},
      {"focusable", {w.focusable, true}},
      {"decorations", {w.decorations, true}},
      {"shadow", {w.shadow, true}},
      {"transparent", {w.transparent, false}},
      {"always_on_top", {w.always_on_top, false}},
      {"always_on_bottom", {w.always_on_bottom, false}},
      {"visible_on_all_workspaces", {w.visible_on_all_workspaces, false}},
      {"skip_taskbar", {w.skip_taskbar, false}},
      {"content_protected", {w.content_protected, false}},
      {"drag_drop_enabled", {w.drag_drop_enabled, true}},
      {"zoom_hotkeys_enabled", {w.zoom_hotkeys_enabled, false}},
      {"autofill", {w.autofill, true}},
      {"javascript", {w.javascript, true}},
      {"incognito", {w.incognito, false}},
      {"browser_extensions", {w.browser_extensions, false}},
      {"use_https_scheme", {w.use_https_scheme, false}},
  };
  for (const auto& [name, values] : flags) EXPECT_EQ(values.first, values.second) << name;
}

TEST(Configuration, PackageAuthorsLicenceAndRuntimeInstall) {
  const auto c = build_context();
  EXPECT_EQ(c.package.authors, "you");
  // licence_file and frontend_dist are relative paths kept as written.
  EXPECT_EQ(c.bundle.licence_file, "../LICENSE");
  EXPECT_EQ(c.bundle.webview_install_mode, "downloadBootstrapper");
  EXPECT_TRUE(c.bundle.webview_install_silent);
}

TEST(Configuration, NoContentSecurityPolicyAndNoGlobalApi) {
  auto c = build_context();
  // All four security settings are off or absent.
  EXPECT_FALSE(c.security.csp.has_value());
  EXPECT_FALSE(c.security.freeze_prototype);
  EXPECT_FALSE(c.security.asset_protocol);
  EXPECT_FALSE(c.security.with_global_api);
}

TEST(Configuration, UpdaterSection) {
  auto c = build_context();
  const auto& u = c.plugins.at("updater");
  // Exactly three keys: endpoints, windows and pubkey, each read below.
  EXPECT_EQ(u.size(), 3u);
  ASSERT_EQ(u.at("endpoints").size(), 1u);
  const std::string endpoint = u["endpoints"][0];
  EXPECT_TRUE(endpoint.starts_with("https://"));
  EXPECT_TRUE(endpoint.ends_with("/velmo/update.json"));
  // The endpoint must be literal text with no brace in it.
  EXPECT_EQ(endpoint.find('{'), std::string::npos);
  EXPECT_EQ(u.at("windows"), nlohmann::json({{"installMode", "passive"}}));
  const std::string pubkey = u.at("pubkey");
  EXPECT_EQ(pubkey.size(), 152u);
  // libsodium must be initialised before use; a negative result means failure, while 0 and 1 both
  // mean ready.
  ASSERT_GE(sodium_init(), 0);
  // Base64 decoding never yields more bytes than it reads, so pubkey.size() is large enough;
  // length then gives the real size.
  std::string decoded(pubkey.size(), '\0');
  size_t length = 0;
  // Standard alphabet with padding and no ignored characters; 0 means the whole text decoded.
  ASSERT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(decoded.data()), decoded.size(), pubkey.c_str(),
                              pubkey.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL),
            0);
  decoded.resize(length);
  // The decoded key text must begin with its expected header line.
  EXPECT_TRUE(decoded.starts_with("untrusted comment: minisign public key"));
}

TEST(Configuration, BundleIconsAndWindowIcon) {
  auto c = build_context();
  EXPECT_EQ(c.bundle.icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                                      "icons/icon.icns", "icons/icon.ico"}));
  EXPECT_EQ(c.icon.rgba.size(), 4096u);
  EXPECT_EQ(c.build.frontend_dist, "../dist");
  EXPECT_EQ(c.build.dev_url, "http://localhost:1420/");
}

TEST(Semver, ParsesPlainVersionsOnly) {
  // A plain version is exactly three dot-separated decimal numbers with no leading zero, suffix or
  // surrounding space; each part is parsed, so 10.20.30 gives patch 30.
  EXPECT_EQ(shell::parse_plain_semver("0.5.4")->text(), "0.5.4");
  EXPECT_EQ(shell::parse_plain_semver("10.20.30")->patch, 30u);
  for (const char* bad : {"", "0.5", "0.5.4.1", "01.2.3", "a.b.c", "0.5.4-beta", " 0.5.4"})
    EXPECT_FALSE(shell::parse_plain_semver(bad).has_value()) << bad;
}

}  // namespace
}  // namespace velmo::app
