/*
 * Implements the three built-in services over the Host. Each handle returns false for a command it
 * does not know and otherwise settles the answer itself, rejecting with a JSON string text. The
 * dialog service answers later from the host's callback, while opener and process answer before
 * returning, process only on failure.
 */
#include "shell/services.hpp"

#include "common/json_describe.hpp"
#include "common/json_writer.hpp"
#include "common/text.hpp"

namespace velmo::shell {
namespace {

using nlohmann::json;

void reject_text(AnswerChannel& answer, std::string_view text) { answer.reject(common::json_string(text)); }

// Cancel, meaning no paths, gives null; a single-choice dialog gives the first path as a JSON
// string, a multiple one an array even for one path.
std::string path_answer(const std::vector<std::string>& chosen, bool multiple) {
  if (chosen.empty()) return "null";
  if (!multiple) return common::json_string(chosen.front());
  common::JsonWriter w;
  w.string_array(chosen);
  return std::move(w).take();
}

class OpenerService final : public Service {
 public:
  std::string_view plugin() const override { return "opener"; }
  bool handle(std::string_view command, json args, std::shared_ptr<AnswerChannel> answer, Host& host) override {
    if (command != "open_url") return false;
    // "with" is refused before the url is checked, so a call carrying both is rejected for "with".
    if (args.is_object() && args.contains("with")) {
      reject_text(*answer, "Opening a URL with a chosen program is not allowed");
      return true;
    }
    if (!args.is_object() || !args.contains("url") || !args["url"].is_string()) {
      reject_text(*answer, common::missing_arg_text(command, "url"));
      return true;
    }
    const std::string url = args["url"].get<std::string>();
    // Only the canonical form is checked and handed over: the raw text could carry a quote or a
    // space that ends the handler's quoted argument.
    const auto canonical = permitted_url(url, host.context().opener_scope);
    if (!canonical) {
      reject_text(*answer, common::format_template("Not allowed to open url {}", {url}));
      return true;
    }
    if (auto opened = host.open_with_system(*canonical); !opened) {
      reject_text(*answer, opened.error());
      return true;
    }
    answer->resolve("null");
    return true;
  }
};

class DialogService final : public Service {
 public:
  std::string_view plugin() const override { return "dialog"; }
  bool handle(std::string_view command, json args, std::shared_ptr<AnswerChannel> answer, Host& host) override {
    DialogRequest request;
    if (command == "open") {
      request.kind = DialogRequest::Kind::open;
    } else if (command == "save") {
      request.kind = DialogRequest::Kind::save;
    } else {
      return false;
    }
    // Missing or null options count as an empty object, so every option keeps its default.
    json options = args.is_object() && args.contains("options") ? args["options"] : json::object();
    if (options.is_null()) options = json::object();
    if (!options.is_object()) {
      reject_text(*answer, common::invalid_args_text(command, "options", "expected an object"));
      return true;
    }
    // Only a real boolean true counts: the string "true" or the number 1 leaves the flag false.
    auto flag = [&](const char* key) {
      return options.contains(key) && options[key].is_boolean() && options[key].get<bool>();
    };
    auto text = [&](const char* key) -> std::optional<std::string> {
      if (options.contains(key) && options[key].is_string()) return options[key].get<std::string>();
      return std::nullopt;
    };
    // Save dialogs keep directory and multiple false, so their answer is one path or null.
    if (request.kind == DialogRequest::Kind::open) {
      request.directory = flag("directory");
      request.multiple = flag("multiple");
    }
    request.default_path = text("defaultPath");
    request.title = text("title");
    // Read before the request is moved into the host call.
    const bool multiple = request.multiple;
    // The callback holds the shared answer, keeping the channel alive until the dialog closes.
    host.show_file_dialog(std::move(request), [answer, multiple](std::vector<std::string> chosen) {
      answer->resolve(path_answer(chosen, multiple));
    });
    return true;
  }
};

class ProcessService final : public Service {
 public:
  std::string_view plugin() const override { return "process"; }
  // Any arguments are ignored.
  bool handle(std::string_view command, json, std::shared_ptr<AnswerChannel> answer, Host& host) override {
    if (command != "restart") return false;
    // On success this process ends here and the page gets no answer.
    if (auto restarted = host.restart(); !restarted) reject_text(*answer, restarted.error());
    return true;
  }
};

}  // namespace

std::unique_ptr<Service> make_opener_service() { return std::make_unique<OpenerService>(); }
std::unique_ptr<Service> make_dialog_service() { return std::make_unique<DialogService>(); }
std::unique_ptr<Service> make_process_service() { return std::make_unique<ProcessService>(); }

}  // namespace velmo::shell
