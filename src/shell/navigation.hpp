#pragma once
// What the web view does with a navigation the page starts.
#include <optional>
#include <string>
#include <string_view>

#include "shell/permission_table.hpp"

namespace velmo::shell {

struct Navigation {
  std::string_view url;
  bool new_window = false;     // a link or script that asks for another window
  bool ctrl_or_shift = false;  // the click that started it held Ctrl or Shift
  bool link_click = false;     // started by the user clicking a link
};

struct NavigationDecision {
  bool follow = false;                         // the web view loads it
  std::optional<std::string> open_externally;  // the URL the system's default handler gets
};

// Navigation stays on the app's origin. A link meant for a new window, or clicked with Ctrl or
// Shift, goes to the system in its canonical form when the opener's scope allows that form
// (permitted_url); anything else that would leave the origin (a typed location, a redirect, a
// dropped file) is not followed at all.
NavigationDecision decide_navigation(const Navigation& navigation, const Origin& app_origin, const UrlScope& scope);

}  // namespace velmo::shell
