/*
 * Checks that run_task hands an operation's outcome to an AnswerChannel exactly once. A success
 * resolves with the JSON body, an error text rejects as a JSON string, and a thrown exception
 * becomes a rejection that names the command.
 */
#include "lib/command_frame.hpp"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace velmo {
namespace {

struct Captured {
  int answers = 0;
  bool ok = false;
  std::string json;
};

// The callback keeps a reference to into, so the Captured value must outlive the channel.
std::shared_ptr<shell::AnswerChannel> capturing(Captured& into) {
  return std::make_shared<shell::AnswerChannel>([&into](bool ok, std::string json) {
    into.answers++;
    into.ok = ok;
    into.json = std::move(json);
  });
}

Answer echo_key(shell::InvokeArgs& args) {
  return answer_text(std::get<nlohmann::json>(args).at("k").get<std::string>());
}
// A std::runtime_error's message is appended to the rejection text. Any other thrown value gives
// the text without detail, as the test below expects.
Answer throws_runtime(shell::InvokeArgs&) { throw std::runtime_error("vector too long"); }
Answer throws_other() { throw 42; }
Answer refuses() { return std::unexpected("Ruta \"rara\""); }

TEST(CommandFrame, SuccessResolvesWithTheBody) {
  Captured got;
  auto channel = capturing(got);
  run_task("cmd", echo_key, nlohmann::json{{"k", "v"}}, *channel);
  EXPECT_EQ(got.answers, 1);
  EXPECT_TRUE(got.ok);
  EXPECT_EQ(got.json, R"("v")");
}

TEST(CommandFrame, ErrorTextRejectsAsAJsonString) {
  Captured got;
  auto channel = capturing(got);
  run_task("cmd", refuses, *channel);
  EXPECT_EQ(got.answers, 1);
  EXPECT_FALSE(got.ok);
  EXPECT_EQ(got.json, R"("Ruta \"rara\"")");
}

TEST(CommandFrame, AThrowingOperationIsStillAnsweredOnce) {
  Captured got;
  auto channel = capturing(got);
  run_task("svn_log", throws_runtime, nlohmann::json::object(), *channel);
  EXPECT_EQ(got.answers, 1);
  EXPECT_FALSE(got.ok);
  EXPECT_EQ(got.json, R"("La operación svn_log falló de forma inesperada: vector too long.")");

  Captured other;
  auto second = capturing(other);
  run_task("svn_check", throws_other, *second);
  EXPECT_EQ(other.answers, 1);
  EXPECT_EQ(other.json, R"("La operación svn_check falló de forma inesperada.")");
}

TEST(CommandFrame, ASecondAnswerIsDropped) {
  Captured got;
  auto channel = capturing(got);
  run_task("cmd", refuses, *channel);
  // Once run_task has answered, a further resolve returns false and the callback is not called
  // again.
  EXPECT_FALSE(channel->resolve("1"));
  EXPECT_EQ(got.answers, 1);
}

}  // namespace
}  // namespace velmo
