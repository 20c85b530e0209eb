// The back end against the shared command table (tests/contract/commands.json), which the page's
// wrappers are held to as well: the dispatcher knows exactly its names, and each command reads
// exactly its keys, in its order, with its types, required or optional as listed.
//
// A command reads its keys in order and stops at the first bad one, so a call whose first i keys
// are good and whose others are all of a wrong type is refused naming key i, and nothing runs.
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "commands/dispatcher.hpp"
#include "support/scoped_home.hpp"
#include "support/temp_folder.hpp"

namespace velmo::commands {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using namespace std::chrono_literals;

struct Key {
  std::string name;
  std::string type;  // text, texts, flag, u32 or plan
  bool optional = false;
};

struct Command {
  std::string name;
  std::vector<Key> keys;  // in the order the back end reads them
};

std::vector<Command> contract_commands() {
  std::ifstream file(VELMO_COMMAND_CONTRACT);
  if (!file) throw std::runtime_error("cannot read " VELMO_COMMAND_CONTRACT);
  // Ordered: the keys' order in the file is their reading order.
  const auto table = ordered_json::parse(file);
  std::vector<Command> commands;
  for (const auto& [name, keys] : table.at("commands").items()) {
    Command command{name, {}};
    for (const auto& [key, type_text] : keys.items()) {
      std::string type = type_text.get<std::string>();
      const bool optional = type.ends_with('?');
      if (optional) type.pop_back();
      command.keys.push_back({key, type, optional});
    }
    commands.push_back(std::move(command));
  }
  return commands;
}

// One call as the shell makes it, waiting for its one answer. Empty when the name is unknown.
std::optional<std::pair<bool, std::string>> call(TaskPool& pool, const std::string& name, shell::InvokeArgs args) {
  struct State {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<std::pair<bool, std::string>> answer;
  };
  auto state = std::make_shared<State>();
  auto channel = std::make_shared<shell::AnswerChannel>([state](bool ok, std::string body) {
    std::lock_guard lock(state->mutex);
    state->answer.emplace(ok, std::move(body));
    state->answered.notify_all();
  });
  if (!invoke_handler(shell::Invocation{name, std::move(args), channel}, pool)) return std::nullopt;
  std::unique_lock lock(state->mutex);
  state->answered.wait_for(lock, 120s, [&] { return state->answer.has_value(); });
  return state->answer;
}

// The rejection text of a call, or "" when it was answered.
std::string rejection(TaskPool& pool, const std::string& name, shell::InvokeArgs args) {
  const auto answer = call(pool, name, std::move(args));
  if (!answer) return "not a command";
  if (answer->first) return "";
  return json::parse(answer->second).get<std::string>();
}

// A value each reader of a type takes, and one it refuses, with the end of the refusal's text.
struct Sample {
  json good;
  json wrong;
  std::string refused_as;
};

Sample sample_of(const std::string& type, const std::string& absent_path) {
  if (type == "text") return {absent_path, 7, "expected a string"};
  if (type == "texts") return {json::array({absent_path}), 7, "expected a sequence"};
  if (type == "flag") return {false, 7, "expected a boolean"};
  if (type == "u32") return {1, "7", "expected u32"};
  if (type == "plan")
    return {json::array({json::array(), json::array(), json::array()}), 7, "expected struct SyncPlan"};
  throw std::runtime_error("unknown type in the command table: " + type);
}

std::string refusal_of(const std::string& command, const std::string& key) {
  return "invalid args `" + key + "` for command `" + command + "`: ";
}

class DispatchContract : public testing::Test {
 protected:
  // Keys before `first_wrong` good, the one there left out when `leave_out`, the rest wrong.
  json arguments(const Command& command, size_t first_wrong, bool leave_out) const {
    json args = json::object();
    for (size_t i = 0; i < command.keys.size(); ++i) {
      const Key& key = command.keys[i];
      const Sample sample = sample_of(key.type, (root_ / "absent").string());
      if (i < first_wrong) args[key.name] = sample.good;
      if (i > first_wrong || (i == first_wrong && !leave_out)) args[key.name] = sample.wrong;
    }
    return args;
  }

  // Every key any command reads, under a value no reader takes (an object is neither a text, a
  // list, a flag, a number nor a plan).
  json every_key_wrong() const {
    json args = json::object();
    for (const auto& command : commands_) {
      for (const Key& key : command.keys) args[key.name] = json{{"wrong", 7}};
    }
    return args;
  }

  test::ScopedHome home_;
  test::TempFolder root_;
  TaskPool pool_{4};
  const std::vector<Command> commands_ = contract_commands();
};

TEST_F(DispatchContract, TheDispatcherKnowsExactlyTheTablesNames) {
  std::set<std::string> table;
  for (const auto& command : commands_) table.insert(command.name);
  std::set<std::string> dispatcher;
  for (const auto name : command_names()) dispatcher.emplace(name);
  EXPECT_EQ(dispatcher, table);
}

TEST_F(DispatchContract, EachCommandReadsItsKeysInOrderWithTheirTypes) {
  for (const auto& command : commands_) {
    if (command.keys.empty()) {
      // A command that read a required key would refuse a body that is not an object, and one
      // that read any key of the table would refuse a value of the wrong type under it.
      for (const json& body : {json::array(), every_key_wrong()}) {
        const std::string refused = rejection(pool_, command.name, body);
        EXPECT_EQ(refused.find("invalid args"), std::string::npos) << command.name << ": " << refused;
      }
      continue;
    }
    for (size_t i = 0; i < command.keys.size(); ++i) {
      const Key& key = command.keys[i];
      SCOPED_TRACE(command.name + " " + key.name);
      const std::string refused = rejection(pool_, command.name, arguments(command, i, false));
      EXPECT_TRUE(refused.starts_with(refusal_of(command.name, key.name))) << refused;
      EXPECT_TRUE(refused.ends_with(sample_of(key.type, "").refused_as)) << refused;
    }
  }
}

TEST_F(DispatchContract, RequiredKeysAreMissedAndOptionalOnesAreNot) {
  for (const auto& command : commands_) {
    for (size_t i = 0; i < command.keys.size(); ++i) {
      const Key& key = command.keys[i];
      SCOPED_TRACE(command.name + " " + key.name);
      const std::string refused = rejection(pool_, command.name, arguments(command, i, true));
      if (!key.optional) {
        EXPECT_EQ(refused,
                  refusal_of(command.name, key.name) + "command " + command.name + " missing required key " + key.name);
      } else if (i + 1 < command.keys.size()) {
        // Reading goes on to the next key, which is wrong.
        EXPECT_TRUE(refused.starts_with(refusal_of(command.name, command.keys[i + 1].name))) << refused;
      } else {
        // The last key left out: every key is good, and the operation itself answers (on paths
        // that do not exist, in a temp HOME).
        EXPECT_EQ(refused.find("invalid args"), std::string::npos) << refused;
      }
    }
  }
}

}  // namespace
}  // namespace velmo::commands
