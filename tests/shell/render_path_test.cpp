// The GTK shell's choice of rendering path: WebKit's own where the machine has a GPU render node,
// the software path where it has none.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/shell/gtk/render_path.hpp"
#include "support/temp_folder.hpp"

namespace velmo::shell::gtk {
namespace {

TEST(ShellRenderPath, WebKitChoosesWhereThereIsAGpuAndTheSoftwarePathWhereThereIsNone) {
  EXPECT_EQ(render_path_for(true), RenderPath::webkit_default);
  EXPECT_EQ(render_path_for(false), RenderPath::software);
}

TEST(ShellRenderPath, OnlyARenderNodeCountsAsAGpu) {
  struct Case {
    std::vector<std::string> nodes;
    bool gpu;
  };
  const Case cases[] = {
      {{}, false},
      {{"card0"}, false},                        // a display controller alone (a virtual screen, say)
      {{"card0", "renderD128"}, true},
      {{"renderD129"}, true},
      {{"by-path"}, false},
  };
  for (const auto& c : cases) {
    test::TempFolder dri;
    for (const auto& node : c.nodes) test::write_file(dri / node, "");
    EXPECT_EQ(has_gpu_render_node(dri.path()), c.gpu) << testing::PrintToString(c.nodes);
  }
}

TEST(ShellRenderPath, AMachineWithoutTheDriFolderHasNoGpu) {
  test::TempFolder home;
  EXPECT_FALSE(has_gpu_render_node(home / "dri"));
}

}  // namespace
}  // namespace velmo::shell::gtk
