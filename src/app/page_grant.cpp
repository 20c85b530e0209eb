// The page's grant, resolved: every platform command the page of the window "main" may call, and
// the one URL scope of the opener. The application's own commands are not listed here: the
// dispatcher takes them from the main window's page without a table.
#include <algorithm>
#include <array>

#include "app/build_context.hpp"

namespace velmo::app {
namespace {

using shell::PermissionEntry;
constexpr std::string_view kMain = "main";

constexpr std::string_view kAllowed[] = {
    // app: the default set of the core
    "plugin:app|bundle_type",
    "plugin:app|identifier",
    "plugin:app|name",
    "plugin:app|register_listener",
    "plugin:app|remove_listener",
    "plugin:app|supports_multiple_windows",
    "plugin:app|version",
    "plugin:app|shell_version",
    // dialog: allow-message, allow-save, allow-open
    "plugin:dialog|message",
    "plugin:dialog|open",
    "plugin:dialog|save",
    // event
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:event|listen",
    "plugin:event|unlisten",
    // image
    "plugin:image|from_bytes",
    "plugin:image|from_path",
    "plugin:image|new",
    "plugin:image|rgba",
    "plugin:image|size",
    // menu
    "plugin:menu|append",
    "plugin:menu|create_default",
    "plugin:menu|get",
    "plugin:menu|insert",
    "plugin:menu|is_checked",
    "plugin:menu|is_enabled",
    "plugin:menu|items",
    "plugin:menu|new",
    "plugin:menu|popup",
    "plugin:menu|prepend",
    "plugin:menu|remove",
    "plugin:menu|remove_at",
    "plugin:menu|set_accelerator",
    "plugin:menu|set_as_app_menu",
    "plugin:menu|set_as_help_menu_for_nsapp",
    "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp",
    "plugin:menu|set_checked",
    "plugin:menu|set_enabled",
    "plugin:menu|set_icon",
    "plugin:menu|set_text",
    "plugin:menu|text",
    // opener: allow-open-url, allow-reveal-item-in-dir (allow-default-urls grants only the scope)
    "plugin:opener|open_url",
    "plugin:opener|reveal_item_in_dir",
    // path
    "plugin:path|basename",
    "plugin:path|dirname",
    "plugin:path|extname",
    "plugin:path|is_absolute",
    "plugin:path|join",
    "plugin:path|normalize",
    "plugin:path|resolve",
    "plugin:path|resolve_directory",
    // process: allow-restart only (the default set would also allow exit)
    "plugin:process|restart",
    // resources
    "plugin:resources|close",
    // tray
    "plugin:tray|get_by_id",
    "plugin:tray|new",
    "plugin:tray|remove_by_id",
    "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template",
    "plugin:tray|set_icon_with_as_template",
    "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path",
    "plugin:tray|set_title",
    "plugin:tray|set_tooltip",
    "plugin:tray|set_visible",
    // updater: the default set
    "plugin:updater|check",
    "plugin:updater|download",
    "plugin:updater|download_and_install",
    "plugin:updater|install",
    // webview
    "plugin:webview|get_all_webviews",
    "plugin:webview|internal_toggle_devtools",
    "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    // window: queries, and the maximise toggle
    "plugin:window|activity_name",
    "plugin:window|available_monitors",
    "plugin:window|current_monitor",
    "plugin:window|cursor_position",
    "plugin:window|get_all_windows",
    "plugin:window|inner_position",
    "plugin:window|inner_size",
    "plugin:window|internal_toggle_maximize",
    "plugin:window|is_always_on_top",
    "plugin:window|is_closable",
    "plugin:window|is_decorated",
    "plugin:window|is_enabled",
    "plugin:window|is_focused",
    "plugin:window|is_fullscreen",
    "plugin:window|is_maximizable",
    "plugin:window|is_maximized",
    "plugin:window|is_minimizable",
    "plugin:window|is_minimized",
    "plugin:window|is_resizable",
    "plugin:window|is_visible",
    "plugin:window|monitor_from_point",
    "plugin:window|outer_position",
    "plugin:window|outer_size",
    "plugin:window|primary_monitor",
    "plugin:window|scale_factor",
    "plugin:window|scene_identifier",
    "plugin:window|theme",
    "plugin:window|title",
};

constexpr auto kTable = [] {
  std::array<PermissionEntry, std::size(kAllowed)> table{};
  for (size_t i = 0; i < table.size(); ++i) table[i] = PermissionEntry{kAllowed[i], kMain};
  std::sort(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.command < b.command; });
  return table;
}();

constexpr std::string_view kOpenerAllow[] = {"mailto:*", "tel:*", "http://*", "https://*"};

}  // namespace

shell::PermissionTable page_permissions() { return shell::PermissionTable{std::span(kTable)}; }

shell::UrlScope opener_url_scope() { return shell::UrlScope{std::span(kOpenerAllow), {}}; }

}  // namespace velmo::app
