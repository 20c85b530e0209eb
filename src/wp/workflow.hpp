#pragma once
// The operations the command surface calls. Each yields its value or an error text.
#include <expected>
#include <string>
#include <vector>

#include "wp/release_records.hpp"

namespace velmo::wp {

std::expected<PluginInspection, std::string> wp_inspect(std::string plugin_dir, std::string assets_dir,
                                                        std::string tag);
std::expected<SyncPlan, std::string> wp_sync_plan(std::string plugin_dir, std::string trunk_dir);
std::expected<std::vector<std::string>, std::string> wp_sync_apply(std::string plugin_dir, std::string trunk_dir,
                                                                   SyncPlan plan);
std::expected<std::string, std::string> wp_drop_local_tag(std::string wc_dir, std::string tag);

}  // namespace velmo::wp
