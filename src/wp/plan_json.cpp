/*
 * Writes a SyncPlan as a compact object of its three lists and reads one back from parsed JSON.
 * The object form is keyed by list name; the array form holds the lists in added, modified,
 * deleted order. sync_plan_from_json chooses a reader by the JSON type, and both readers share
 * read_text_list, which wants an array of strings. The first problem met ends the read and comes
 * back as error text.
 */
#include "wp/plan_json.hpp"

#include <array>

#include "common/json_describe.hpp"

namespace velmo::wp {

namespace {

void write_sync_plan(common::JsonWriter& out, const SyncPlan& plan) {
  out.begin_object();
  out.key("added").string_array(plan.added);
  out.key("modified").string_array(plan.modified);
  out.key("deleted").string_array(plan.deleted);
  out.end_object();
}

}  // namespace

std::string sync_plan_to_json(const SyncPlan& plan) {
  common::JsonWriter out;
  write_sync_plan(out, plan);
  return std::move(out).take();
}

namespace {

// The type name that the invalid-type error text gives when the value is neither an object nor an
// array.
constexpr std::string_view expected_plan = "struct SyncPlan";

// A value that is not an array, or any element that is not a string, is refused with the
// invalid-type text. An empty array gives an empty list.
std::expected<std::vector<std::string>, std::string> read_text_list(const nlohmann::json& value) {
  if (!value.is_array()) return std::unexpected(common::invalid_type_text(value, "a sequence"));
  std::vector<std::string> texts;
  texts.reserve(value.size());
  for (const auto& element : value) {
    if (!element.is_string()) return std::unexpected(common::invalid_type_text(element, "a string"));
    texts.push_back(element.get<std::string>());
  }
  return texts;
}

std::expected<SyncPlan, std::string> plan_from_object(const nlohmann::json& value) {
  // Fields are read in the object's own key order, as a map reader would meet them; the first
  // bad value wins, then the first missing field in record order.
  constexpr std::array<std::string_view, 3> fields = {"added", "modified", "deleted"};
  SyncPlan plan;
  std::array<std::vector<std::string>*, 3> targets = {&plan.added, &plan.modified, &plan.deleted};
  std::array<bool, 3> seen = {false, false, false};
  // Keys other than the three field names match nothing in the inner loop and are skipped without
  // error.
  for (const auto& [key, member] : value.items()) {
    for (size_t i = 0; i < fields.size(); ++i) {
      if (key != fields[i]) continue;
      auto list = read_text_list(member);
      if (!list) return std::unexpected(std::move(list.error()));
      *targets[i] = std::move(*list);
      seen[i] = true;
    }
  }
  // For example, {"added":[]} is reported as "missing field `modified`", because the lists are
  // checked in record order.
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!seen[i]) return std::unexpected("missing field `" + std::string(fields[i]) + "`");
  }
  return plan;
}

std::expected<SyncPlan, std::string> plan_from_array(const nlohmann::json& value) {
  SyncPlan plan;
  std::array<std::vector<std::string>*, 3> targets = {&plan.added, &plan.modified, &plan.deleted};
  for (size_t i = 0; i < targets.size(); ++i) {
    // The length check runs inside the loop, so a bad element placed earlier wins. [5] fails on
    // the type of 5, while [["a"]] reads added and then fails at index 1 with "invalid length 1".
    if (i >= value.size()) {
      return std::unexpected("invalid length " + std::to_string(value.size()) +
                             ", expected struct SyncPlan with 3 elements");
    }
    auto list = read_text_list(value[i]);
    if (!list) return std::unexpected(std::move(list.error()));
    *targets[i] = std::move(*list);
  }
  // Extra elements are reported only after the three lists have been read cleanly. [[],[],[],[]]
  // gives "invalid length 4".
  if (value.size() > targets.size()) {
    return std::unexpected("invalid length " + std::to_string(value.size()) +
                           ", expected struct SyncPlan with 3 elements");
  }
  return plan;
}

}  // namespace

std::expected<SyncPlan, std::string> sync_plan_from_json(const nlohmann::json& value) {
  if (value.is_object()) return plan_from_object(value);
  if (value.is_array()) return plan_from_array(value);
  // Null, numbers, strings and booleans all end here with the invalid-type text naming struct
  // SyncPlan.
  return std::unexpected(common::invalid_type_text(value, expected_plan));
}

}  // namespace velmo::wp
