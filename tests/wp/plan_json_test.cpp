/*
 * Checks the JSON form of a SyncPlan. sync_plan_to_json writes compact text with the lists added,
 * modified and deleted in that order. sync_plan_from_json reads back either that object or a
 * three-element array, or returns the reader's error text.
 */
#include "wp/plan_json.hpp"

#include <gtest/gtest.h>

namespace {

using namespace velmo::wp;
using nlohmann::json;

TEST(SyncPlanJson, WritesACompactObjectInFieldOrder) {
  EXPECT_EQ(sync_plan_to_json({}), R"({"added":[],"modified":[],"deleted":[]})");
  // Quotes inside names are escaped, while '@' and '/' are written as they are, and each list
  // keeps its given order.
  EXPECT_EQ(sync_plan_to_json({{"a.php", "images/logo@2x.png"}, {"readme.txt"}, {"old \"x\".php"}}),
            R"({"added":["a.php","images/logo@2x.png"],"modified":["readme.txt"],"deleted":["old \"x\".php"]})");
}

TEST(SyncPlanJson, ReadsAnObjectOrAnArrayOfThreeLists) {
  // The unknown key "extra" is ignored, and lists are not sorted: ["b","a"] stays b, a.
  EXPECT_EQ(sync_plan_from_json(json::parse(R"({"added":["b","a"],"modified":[],"deleted":["d"],"extra":1})")),
            (SyncPlan{{"b", "a"}, {}, {"d"}}));
  EXPECT_EQ(sync_plan_from_json(json::parse(R"([[],["m.php"],[]])")), (SyncPlan{{}, {"m.php"}, {}}));
  const SyncPlan plan{{"a"}, {"b"}, {"c"}};
  EXPECT_EQ(sync_plan_from_json(json::parse(sync_plan_to_json(plan))), plan);
}

TEST(SyncPlanJson, RefusesWithTheReaderText) {
  // Each case pairs input text with the exact message expected. A present field of the wrong type
  // (deleted as a map) is reported before the missing modified, and null counts as a wrong type
  // rather than as a missing field.
  const std::pair<const char*, const char*> cases[] = {
      {"null", "invalid type: null, expected struct SyncPlan"},
      {R"("plan")", R"(invalid type: string "plan", expected struct SyncPlan)"},
      {"7", "invalid type: integer `7`, expected struct SyncPlan"},
      {"true", "invalid type: boolean `true`, expected struct SyncPlan"},
      {"1.5", "invalid type: floating point `1.5`, expected struct SyncPlan"},
      {R"({"added":[]})", "missing field `modified`"},
      {R"({"added":[],"modified":[]})", "missing field `deleted`"},
      {R"({})", "missing field `added`"},
      {R"({"added":"a","modified":[],"deleted":[]})", R"(invalid type: string "a", expected a sequence)"},
      {R"({"added":[],"modified":[1],"deleted":[]})", "invalid type: integer `1`, expected a string"},
      {R"({"added":[],"modified":[],"deleted":null})", "invalid type: null, expected a sequence"},
      {R"({"deleted":{},"added":[]})", "invalid type: map, expected a sequence"},
      {"[]", "invalid length 0, expected struct SyncPlan with 3 elements"},
      {"[[],[]]", "invalid length 2, expected struct SyncPlan with 3 elements"},
      {"[[],[],[],[]]", "invalid length 4, expected struct SyncPlan with 3 elements"},
      {R"([[],"x",[]])", R"(invalid type: string "x", expected a sequence)"},
      {R"([[["a"]],[],[]])", "invalid type: sequence, expected a string"},
  };
  for (const auto& [text, error] : cases) {
    const auto result = sync_plan_from_json(json::parse(text));
    ASSERT_FALSE(result.has_value()) << text;
    EXPECT_EQ(result.error(), error) << text;
  }
}

}  // namespace
