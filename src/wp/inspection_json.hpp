#pragma once
// Compact JSON forms of an inspection and its warnings, keys in record order.
#include <string>
#include <vector>

#include "common/json_writer.hpp"
#include "wp/release_records.hpp"

namespace velmo::wp {

std::string warning_to_json(const InspectionWarning& warning);
std::string warnings_to_json(const std::vector<InspectionWarning>& warnings);
std::string plugin_inspection_to_json(const PluginInspection& inspection);

}  // namespace velmo::wp
