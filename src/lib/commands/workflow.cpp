// The plugin release workflow commands (no svn runs here).
#include "lib/arg_readers.hpp"
#include "lib/commands/commands.hpp"
#include "lib/sync_plan_arg.hpp"
#include "wp/inspection_json.hpp"
#include "wp/plan_json.hpp"
#include "wp/workflow.hpp"

namespace velmo::commands {

// Runs on the local lane, as does wp_sync_plan: the dispatcher reads no key that could move either
// one to the shared lane.
Answer invoke_wp_inspect(shell::InvokeArgs& args) {
  ArgReader in("wp_inspect", args);
  auto source_dir = in.text("sourceDir");
  auto assets_dir = in.text("assetsDir");
  auto tag = in.text("tag");
  if (!in.ok()) return std::unexpected(in.error());
  return answer_with(wp::wp_inspect(std::move(source_dir), std::move(assets_dir), std::move(tag)),
                     wp::plugin_inspection_to_json);
}

Answer invoke_wp_sync_plan(shell::InvokeArgs& args) {
  ArgReader in("wp_sync_plan", args);
  auto source_dir = in.text("sourceDir");
  auto trunk_dir = in.text("trunkDir");
  if (!in.ok()) return std::unexpected(in.error());
  return answer_with(wp::wp_sync_plan(std::move(source_dir), std::move(trunk_dir)), wp::sync_plan_to_json);
}

// Waits its turn on the working copy that holds trunkDir.
Answer invoke_wp_sync_apply(shell::InvokeArgs& args) {
  ArgReader in("wp_sync_apply", args);
  auto source_dir = in.text("sourceDir");
  auto trunk_dir = in.text("trunkDir");
  // The plan is parsed by sync_plan_from_invoke through the reader, so a malformed plan rejects
  // the call like any other bad key, before anything is applied.
  auto plan = in.custom(sync_plan_from_invoke, "plan");
  if (!in.ok()) return std::unexpected(in.error());
  return answer_text_list(wp::wp_sync_apply(std::move(source_dir), std::move(trunk_dir), std::move(plan)));
}

// Has neither reach nor Changes in the table: it runs on the shared lane and takes no turn on the
// working copy under wcDir.
Answer invoke_wp_drop_local_tag(shell::InvokeArgs& args) {
  ArgReader in("wp_drop_local_tag", args);
  auto wc_dir = in.text("wcDir");
  auto tag = in.text("tag");
  if (!in.ok()) return std::unexpected(in.error());
  return answer_text(wp::wp_drop_local_tag(std::move(wc_dir), std::move(tag)));
}

}  // namespace velmo::commands
