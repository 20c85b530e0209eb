#pragma once
// The JSON forms of a sync plan: written compactly as {"added":[..],"modified":[..],"deleted":[..]},
// read back from that object or from an array of the three lists.
#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "common/json_writer.hpp"
#include "wp/release_records.hpp"

namespace velmo::wp {

std::string sync_plan_to_json(const SyncPlan& plan);

// A plan, or the reader's error text ("invalid type: null, expected struct SyncPlan",
// "missing field `modified`", "invalid length 1, expected struct SyncPlan with 3 elements", ...).
// The lists are taken as they come: they need not be sorted, disjoint or current.
std::expected<SyncPlan, std::string> sync_plan_from_json(const nlohmann::json& value);

}  // namespace velmo::wp
