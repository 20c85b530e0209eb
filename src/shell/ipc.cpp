/*
 * Carries the page's command channel. parse_page_message turns the page's text into one of three
 * messages. CallRouter::route checks where an invoke call comes from, then hands it to the
 * dispatcher, to the built-in app answers or to a service. Answers and progress go back as texts
 * built by answer_text, events_text and ProgressChannel.
 */
#include "shell/ipc.hpp"

#include <charconv>
#include <limits>

#include "common/json_read.hpp"
#include "common/json_writer.hpp"
#include "common/text.hpp"

namespace velmo::shell {

using nlohmann::json;

namespace {
constexpr std::string_view kMainWindow = "main";
constexpr std::string_view kChannelPrefix = "__CHANNEL__:";
constexpr std::string_view kPluginPrefix = "plugin:";
}  // namespace

// Accepts only a string holding the prefix followed by decimal digits that fill the rest:
// "__CHANNEL__:12" gives 12, while "__CHANNEL__:", "__CHANNEL__:12x" or a number beyond 32 bits
// give nothing.
std::optional<uint32_t> parse_channel_ref(const json& value) {
  if (!value.is_string()) return std::nullopt;
  const auto& text = value.get_ref<const std::string&>();
  std::string_view rest(text);
  if (rest.substr(0, kChannelPrefix.size()) != kChannelPrefix) return std::nullopt;
  rest.remove_prefix(kChannelPrefix.size());
  uint32_t number = 0;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
  if (ec != std::errc() || end != rest.data() + rest.size() || rest.empty()) return std::nullopt;
  return number;
}

// The counter sits behind a shared pointer, so copies of one channel, possibly on other threads,
// number their messages from one sequence.
ProgressChannel::ProgressChannel(uint32_t callback, Emit emit)
    : callback_(callback), emit_(std::move(emit)), next_index_(std::make_shared<std::atomic<uint64_t>>(0)) {}

void ProgressChannel::send(const json& message) {
  // fetch_add gives each send its own index even when sends race; the first is 0, and after three
  // sends end() reports index 3.
  const uint64_t index = next_index_->fetch_add(1);
  emit_(callback_, json{{"index", index}, {"message", message}}.dump());
}

void ProgressChannel::end() { emit_(callback_, json{{"index", next_index_->load()}, {"end", true}}.dump()); }

std::expected<PageMessage, std::string> parse_page_message(std::string_view text) {
  json message = common::parse_json_text(text);
  if (message.is_discarded() || !message.is_object() || !message.contains("kind") || !message["kind"].is_string())
    return std::unexpected("malformed message from the page");
  const auto& kind = message["kind"].get_ref<const std::string&>();
  if (kind == "invoke") {
    if (!message.contains("cmd") || !message["cmd"].is_string()) return std::unexpected("malformed command call");
    // Missing args become an empty object, so a command always receives a JSON value.
    json args = message.contains("args") ? std::move(message["args"]) : json::object();
    return InvokeMessage{message["cmd"].get<std::string>(), std::move(args)};
  }
  if (kind == "events") return EventsMessage{};
  if (kind == "unregister") {
    // Callback ids are 32-bit: a larger id is refused, not cut down to another callback's id.
    if (!message.contains("id") || !message["id"].is_number_unsigned() ||
        message["id"].get<uint64_t>() > std::numeric_limits<uint32_t>::max())
      return std::unexpected("malformed message");
    return UnregisterMessage{static_cast<uint32_t>(message["id"].get<uint64_t>())};
  }
  return std::unexpected("malformed message from the page");
}

// ok=true with "\"1.0\"" gives [true,"1.0"]; the 8 reserved bytes cover "[false," and the closing
// bracket. json_text is inserted unchanged, so it must already be JSON.
std::string answer_text(bool ok, std::string_view json_text) {
  std::string out;
  out.reserve(json_text.size() + 8);
  out += ok ? "[true," : "[false,";
  out += json_text;
  out += ']';
  return out;
}

// Message texts are inserted unchanged: {{3, "{\"index\":0}"}} gives [[3,{"index":0}]], and no
// events give [].
std::string events_text(const std::vector<std::pair<uint32_t, std::string>>& events) {
  std::string out = "[";
  for (size_t i = 0; i < events.size(); ++i) {
    if (i) out += ',';
    out += '[';
    out += std::to_string(events[i].first);
    out += ',';
    out += events[i].second;
    out += ']';
  }
  out += ']';
  return out;
}

CallRouter::CallRouter(const AppContext& context, std::vector<std::unique_ptr<Service>>& services,
                       Dispatcher& dispatcher, Origin app_origin)
    : context_(context), services_(services), dispatcher_(dispatcher), app_origin_(std::move(app_origin)) {}

// Only the window labelled "main", showing a page whose scheme, host and port equal the app's, may
// call anything.
bool CallRouter::caller_allowed(std::string_view window, std::string_view page_url) const {
  return window == kMainWindow && same_origin(page_url, app_origin_);
}

// Settles the three app-info commands itself and returns true; any other name returns false and
// goes on to the services. It runs after the permission check, so these names need table entries
// too.
bool CallRouter::answer_core(std::string_view name, AnswerChannel& answer) {
  if (name == "plugin:app|version") return answer.resolve(common::json_string(context_.package.version.text())), true;
  if (name == "plugin:app|name") return answer.resolve(common::json_string(context_.package.name)), true;
  if (name == "plugin:app|identifier") return answer.resolve(common::json_string(context_.identifier)), true;
  return false;
}

void CallRouter::route(InvokeMessage call, std::shared_ptr<AnswerChannel> answer, std::string_view window,
                       std::string_view page_url, Host& host) {
  const std::string name = call.name;
  // A call from another window or origin is refused before any command lookup.
  if (!caller_allowed(window, page_url)) {
    answer->reject(common::json_string(common::format_template("Command {} not allowed from this page", {name})));
    return;
  }
  if (std::string_view(name).substr(0, kPluginPrefix.size()) != kPluginPrefix) {
    // Names without the plugin prefix go only to the dispatcher and skip the permission table; no
    // dispatcher, or one returning false, gives "not found".
    if (!dispatcher_ || !dispatcher_(Invocation{call.name, std::move(call.args), answer}))
      answer->reject(common::json_string(common::format_template("Command {} not found", {name})));
    return;
  }
  if (!context_.permissions.allows(name, window)) {
    answer->reject(common::json_string(common::format_template("Command {} not allowed", {name})));
    return;
  }
  if (answer_core(name, *answer)) return;
  // "plugin:dialog|open" splits into plugin "dialog" and command "open"; a name with no '|' ends
  // in "not found".
  std::string_view rest = std::string_view(name).substr(kPluginPrefix.size());
  auto bar = rest.find('|');
  if (bar != std::string_view::npos) {
    auto plugin = rest.substr(0, bar);
    auto command = rest.substr(bar + 1);
    // Services are tried in registration order; the first with that plugin name whose handle
    // returns true owns the answer.
    for (auto& service : services_)
      if (service->plugin() == plugin && service->handle(command, std::move(call.args), answer, host)) return;
  }
  answer->reject(common::json_string(common::format_template("Command {} not found", {name})));
}

}  // namespace velmo::shell
