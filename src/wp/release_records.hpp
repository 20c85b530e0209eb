#pragma once
// Records of the plugin release workflow.
#include <string>
#include <vector>

namespace velmo::wp {

struct InspectionWarning {
  std::string code;
  bool blocking = false;
  std::string detail;
  bool operator==(const InspectionWarning&) const = default;
};

struct PluginInspection {
  std::string main_file;
  std::string plugin_name;
  std::string header_version;
  std::string stable_tag;
  std::string requires_at_least;
  std::string tested_up_to;
  std::vector<std::string> assets;
  std::vector<std::string> shipped_files;
  std::vector<InspectionWarning> warnings;
};

// Sorted lists of '/'-separated paths relative to the plugin folder.
struct SyncPlan {
  std::vector<std::string> added;
  std::vector<std::string> modified;
  std::vector<std::string> deleted;
  bool operator==(const SyncPlan&) const = default;
};

}  // namespace velmo::wp
