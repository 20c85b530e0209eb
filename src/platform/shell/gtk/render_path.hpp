#pragma once
// How the web view draws its frames. WebKit's own choice composites every frame through OpenGL;
// on a machine with no GPU that OpenGL is a software rasteriser, and WebKit's plain software path
// puts the first frame on the screen sooner. The choice hangs on one fact of the machine: whether
// it has a GPU render node.
#include <filesystem>

namespace velmo::shell::gtk {

enum class RenderPath {
  webkit_default,  // whatever WebKit picks (the GPU's compositing path where there is one)
  software,        // no hardware acceleration at all
};

RenderPath render_path_for(bool has_gpu_render_node);

// Whether `dri_folder` (the kernel's /dev/dri) lists a render node, renderD128 and up.
bool has_gpu_render_node(const std::filesystem::path& dri_folder = "/dev/dri");

}  // namespace velmo::shell::gtk
