#pragma once
// Generated at build time by tools/embed-assets: the built page and the window icon.
#include "shell/assets.hpp"
#include "shell/context.hpp"

namespace velmo::app {

shell::EmbeddedAssets embedded_assets();
shell::WindowIcon window_icon();

}  // namespace velmo::app
