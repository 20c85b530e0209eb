/*
 * Drives run_task directly with tiny operations and a channel that counts and records its answers.
 * Each test checks that a call resolves exactly once: a value answers ok with its JSON body, and
 * an error text rejects as a JSON string. A thrown exception becomes a rejection naming the
 * command, which includes what() for a std::runtime_error and no message for a thrown int.
 */
#include "commands/command_frame.hpp"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace velmo::commands {
namespace {

// Answers are counted, so a second resolution would show up as 2.
struct Captured {
  int answers = 0;
  bool ok = false;
  std::string json;
};

std::shared_ptr<shell::AnswerChannel> capturing(Captured& into) {
  return std::make_shared<shell::AnswerChannel>([&into](bool ok, std::string json) {
    into.answers++;
    into.ok = ok;
    into.json = std::move(json);
  });
}

svn::TextResult echo(std::string text) { return text; }
svn::TextResult throws_runtime(std::string) { throw std::runtime_error("vector too long"); }
// Throws a non-exception type, so the frame has no message text to add.
svn::TextResult throws_other() { throw 42; }
svn::EmptyResult refuses() { return std::unexpected("Ruta \"rara\""); }

constexpr Command echo_key{"cmd", reads<echo>(Text{"k"})};
constexpr Command refusing{"cmd", reads<refuses>()};

TEST(CommandFrame, SuccessResolvesWithTheBody) {
  Captured got;
  auto channel = capturing(got);
  run_task(echo_key, nlohmann::json{{"k", "v"}}, *channel);
  EXPECT_EQ(got.answers, 1);
  EXPECT_TRUE(got.ok);
  EXPECT_EQ(got.json, R"("v")");
}

TEST(CommandFrame, ErrorTextRejectsAsAJsonString) {
  Captured got;
  auto channel = capturing(got);
  run_task(refusing, nullptr, *channel);
  EXPECT_EQ(got.answers, 1);
  EXPECT_FALSE(got.ok);
  EXPECT_EQ(got.json, R"("Ruta \"rara\"")");
}

TEST(CommandFrame, AThrowingOperationIsStillAnsweredOnce) {
  Captured got;
  auto channel = capturing(got);
  run_task(Command{"svn_log", reads<throws_runtime>(Text{"path"})}, nlohmann::json{{"path", "/wc"}}, *channel);
  EXPECT_EQ(got.answers, 1);
  EXPECT_FALSE(got.ok);
  EXPECT_EQ(got.json, R"("La operación svn_log falló de forma inesperada: vector too long.")");

  Captured other;
  auto second = capturing(other);
  run_task(Command{"svn_check", reads<throws_other>()}, nullptr, *second);
  EXPECT_EQ(other.answers, 1);
  EXPECT_EQ(other.json, R"("La operación svn_check falló de forma inesperada.")");
}

// Once the frame has answered, a further resolve on the same channel returns false and leaves the
// count at one.
TEST(CommandFrame, ASecondAnswerIsDropped) {
  Captured got;
  auto channel = capturing(got);
  run_task(refusing, nullptr, *channel);
  EXPECT_FALSE(channel->resolve("1"));
  EXPECT_EQ(got.answers, 1);
}

}  // namespace
}  // namespace velmo::commands
