/*
 * A same-window navigation is followed only on the app's origin; external ones are never followed,
 * only opened from link clicks.
 */
#include "shell/navigation.hpp"

namespace velmo::shell {

NavigationDecision decide_navigation(const Navigation& n, const Origin& app_origin, const UrlScope& scope) {
  const bool external = n.new_window || n.ctrl_or_shift;
  if (!external) return {same_origin(n.url, app_origin), std::nullopt};
  if (!n.link_click) return {};
  return {false, permitted_url(n.url, scope)};
}

}  // namespace velmo::shell
