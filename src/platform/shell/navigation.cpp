/*
 * Returns two flags: ordinary navigations get only a same-origin check, while new-window or
 * Ctrl/Shift ones are judged as link clicks within the opener scope.
 */
#include "platform/shell/navigation.hpp"

namespace velmo::shell {

NavigationDecision decide_navigation(const Navigation& n, const Origin& app_origin, const UrlScope& scope) {
  const bool external = n.new_window || n.ctrl_or_shift;
  if (!external) return {same_origin(n.url, app_origin), false};
  return {false, n.link_click && scope.permits(n.url)};
}

}  // namespace velmo::shell
