#include "platform/shell/gtk/render_path.hpp"

#include <system_error>

namespace velmo::shell::gtk {

// Chooses the software renderer unless the DRI folder lists a GPU render node, an entry whose name
// starts with "renderD".
RenderPath render_path_for(bool has_gpu_render_node) {
  return has_gpu_render_node ? RenderPath::webkit_default : RenderPath::software;
}

bool has_gpu_render_node(const std::filesystem::path& dri_folder) {
  std::error_code error;
  // A missing or unreadable folder ends the loop and counts as no render node.
  for (std::filesystem::directory_iterator it(dri_folder, error), end; !error && it != end; it.increment(error))
    if (it->path().filename().string().starts_with("renderD")) return true;
  return false;
}

}  // namespace velmo::shell::gtk
