#include "commands/command_frame.hpp"

#include <exception>

#include "common/json_writer.hpp"

namespace velmo::commands {

namespace {

// The rejection of a call whose operation ended by throwing instead of returning a result.
std::string unexpected_failure_text(std::string_view command, std::string_view detail) {
  std::string text = "La operación ";
  text.append(command).append(" falló de forma inesperada");
  if (!detail.empty()) text.append(": ").append(detail);
  text.push_back('.');
  return text;
}

// Resolves with the body, or rejects with the error text as a JSON string.
void send_answer(shell::AnswerChannel& channel, Answer answer) {
  if (answer) {
    channel.resolve(std::move(*answer));
  } else {
    channel.reject(common::json_string(answer.error()));
  }
}

}  // namespace

void run_task(const Command& command, shell::InvokeArgs args, shell::AnswerChannel& channel) {
  // An operation that throws (out of memory, a library fault) must still answer its call, or the
  // page would wait forever.
  Answer answer;
  try {
    answer = command.answer(args);
  } catch (const std::exception& e) {
    answer = std::unexpected(unexpected_failure_text(command.name, e.what()));
  } catch (...) {
    answer = std::unexpected(unexpected_failure_text(command.name, {}));
  }
  send_answer(channel, std::move(answer));
}

}  // namespace velmo::commands
