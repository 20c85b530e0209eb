// The "plan" argument of wp_sync_apply: any JSON text, read by the plan reader. A plan it accepts
// is written and read again and must come back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/sync_plan_arg.hpp"
#include "common/json_read.hpp"
#include "wp/plan_json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  nlohmann::json value = velmo::common::parse_json_text(text);
  if (value.is_discarded()) return 0;
  velmo::shell::InvokeArgs args = nlohmann::json{{"plan", std::move(value)}};
  const auto plan = velmo::commands::sync_plan_from_invoke("wp_sync_apply", "plan", args);
  if (!plan) return 0;
  const auto again =
      velmo::wp::sync_plan_from_json(velmo::common::parse_json_text(velmo::wp::sync_plan_to_json(*plan)));
  if (!again || *again != *plan) std::abort();
  return 0;
}
