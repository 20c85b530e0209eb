/*
 * Exposes the updater to the shell as the service "updater". configure() must run first: it reads
 * the "updater" configuration section, applies the optional adjust hook, refuses an unparsable
 * key, clears leftovers of earlier updates and creates the shared Updater. handle() answers
 * "check" and "download_and_install" on detached threads. Each thread holds its own shared_ptr
 * copies of the Updater and the answer channel, so both outlive the call. While an install is
 * running, refuse_close() turns away closing the window, reading the same Updater.
 */
#include "updater/shell_service.hpp"

#include <thread>

#include "common/json_describe.hpp"
#include "common/json_writer.hpp"
#include "updater/package_install.hpp"

namespace velmo::updater {
namespace {

using nlohmann::json;

// The error text is sent as a JSON string value, not as raw text.
void reject_text(shell::AnswerChannel& answer, std::string_view text) { answer.reject(common::json_string(text)); }

// A package that does not verify is told apart from one that could not be had: the page says it
// is not authentic and that nothing was installed. {"notAuthentic": true, "text": "..."}
void reject_not_authentic(shell::AnswerChannel& answer, std::string_view text) {
  common::JsonWriter w;
  w.begin_object().key("notAuthentic").boolean(true).key("text").string(text).end_object();
  answer.reject(std::move(w).take());
}

class UpdaterService final : public shell::Service {
 public:
  explicit UpdaterService(std::function<void(UpdaterSettings&)> adjust) : adjust_(std::move(adjust)) {}

  std::string_view plugin() const override { return "updater"; }

  std::expected<void, std::string> configure(const shell::AppContext& context) override {
    auto section = context.plugins.find("updater");
    if (section == context.plugins.end())
      return std::unexpected(std::string("La configuración del actualizador no es válida."));
    auto settings = updater_settings_from_config(*section, context.version.text());
    if (!settings) return std::unexpected(settings.error());
    // The hook runs after parsing, so its changes are also subject to the key check below.
    if (adjust_) adjust_(*settings);
    // A build with a key that cannot verify anything must not start.
    if (auto key = parse_public_key(settings->pubkey); !key) return std::unexpected(key.error());
    // Leftovers are cleared only when the running executable is known.
    if (!settings->executable.empty()) remove_update_leftovers(settings->executable);
    updater_ = std::make_shared<Updater>(std::move(*settings));
    return {};
  }

  bool handle(std::string_view command, json args, std::shared_ptr<shell::AnswerChannel> answer,
              shell::Host& host) override {
    if (command == "check") {
      std::thread([updater = updater_, answer] {
        auto offer = updater->check_json();
        if (offer)
          answer->resolve(std::move(*offer));
        else
          reject_text(*answer, offer.error());
      }).detach();
      return true;
    }
    if (command == "download_and_install") {
      if (!args.is_object() || !args.contains("rid") || !args["rid"].is_number_integer() ||
          args["rid"].get<int64_t>() < 0) {
        // rid must be a non-negative integer, so the later get<uint64_t>() cannot wrap a negative
        // value.
        reject_text(*answer, common::invalid_args_text(command, "rid", "expected a resource number"));
        return true;
      }
      // A missing "onEvent" is passed as null, and then host.channel is expected to fail, which
      // rejects the call.
      auto channel = host.channel(args.contains("onEvent") ? args["onEvent"] : json());
      if (!channel) {
        reject_text(*answer, common::invalid_args_text(command, "onEvent", "expected a channel"));
        return true;
      }
      uint64_t rid = args["rid"].get<uint64_t>();
      std::thread([updater = updater_, answer, channel = std::move(*channel), rid]() mutable {
        auto installed = updater->install(
            rid, [&](const DownloadEvent& event) { channel.send(json::parse(download_event_json(event))); });
        // The progress channel is closed before the answer, so the page receives every event
        // before the promise settles.
        channel.end();
        // A signature failure gets the structured notAuthentic rejection. Every other failure gets
        // plain text.
        if (!installed && installed.error().not_authentic)
          reject_not_authentic(*answer, installed.error().text);
        else if (!installed)
          reject_text(*answer, installed.error().text);
        else if (*installed == InstallOutcome::installed_after_windows_restart)
          answer->resolve(R"({"restartWindows":true})");
        else
          answer->resolve("null");
      }).detach();
      return true;
    }
    // Returning false leaves unknown commands to the caller.
    return false;
  }

  std::optional<std::string> refuse_close() const override {
    // Before configure() there is no updater, so nothing refuses the close.
    if (updater_ && updater_->installing())
      return std::string("Se está instalando una actualización. Cierra Velmo cuando termine.");
    return std::nullopt;
  }

 private:
  std::function<void(UpdaterSettings&)> adjust_;
  std::shared_ptr<Updater> updater_;
};

}  // namespace

std::unique_ptr<shell::Service> make_updater_service(std::function<void(UpdaterSettings&)> adjust) {
  return std::make_unique<UpdaterService>(std::move(adjust));
}

}  // namespace velmo::updater
