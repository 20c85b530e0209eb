// The shell's command channel without a web view: caller checks, permissions, platform services,
// the dispatcher hand-over, progress channels and the message texts.
#include <gtest/gtest.h>

#include <optional>

#include "app/build_context.hpp"
#include "app/platform_services.hpp"
#include "shell/ipc.hpp"
#include "shell/shell.hpp"

namespace velmo::shell {
namespace {

using nlohmann::json;

// ok stays empty until the channel answers, so a test can tell an unanswered call from a refusal.
struct Answer {
  std::optional<bool> ok;
  std::string json;
};

// The callback writes into answer by reference, so the answer must arrive while that Answer
// exists; call() reads it right after route returns.
std::shared_ptr<shell::AnswerChannel> channel_into(Answer& answer) {
  return std::make_shared<shell::AnswerChannel>([&answer](bool ok, std::string text) {
    answer.ok = ok;
    answer.json = std::move(text);
  });
}

// Answers at once and records what it was asked: dialogs get dialog_answer synchronously, opened
// URLs are kept and succeed, restart is counted and always refused, and no progress channel is
// ever available.
class FakeHost : public Host {
 public:
  explicit FakeHost(const AppContext& c) : context_(c) {}
  const AppContext& context() const override { return context_; }
  void show_file_dialog(DialogRequest request, std::function<void(std::vector<std::string>)> done) override {
    dialogs.push_back(request);
    done(dialog_answer);
  }
  std::expected<void, std::string> open_with_system(const std::string& url) override {
    opened.push_back(url);
    return {};
  }
  std::expected<void, std::string> restart() override {
    ++restarts;
    return std::unexpected("restart refused in tests");
  }
  std::optional<ProgressChannel> channel(const json&) override { return std::nullopt; }
  std::expected<std::string, std::string> resource_folder() const override { return "/nowhere"; }

  // Refers to the fixture's context_, which is declared before host_ and so is built first.
  const AppContext& context_;
  std::vector<DialogRequest> dialogs;
  std::vector<std::string> dialog_answer;
  std::vector<std::string> opened;
  int restarts = 0;
};

class CommandChannel : public ::testing::Test {
 protected:
  CommandChannel() : context_(app::build_context()), host_(context_) {
    AppDescription description;
    app::register_platform_services(description);
    services_ = std::move(description.services_);
    // Records every command it is handed but claims only svn_check; returning false lets the
    // router answer that the command was not found.
    dispatcher_ = [this](shell::Invocation invocation) {
      dispatched_.push_back(invocation.name);
      if (invocation.name != "svn_check") return false;
      invocation.channel->resolve("\"1.14.2\"");
      return true;
    };
    // Emplaced last because it takes the context, services and dispatcher set up above; the origin
    // admits scheme velmo and host localhost with no port.
    router_.emplace(context_, services_, dispatcher_, Origin{"velmo", "localhost", std::nullopt});
  }

  // Defaults to the main window on the app's own origin, the only caller the router accepts.
  Answer call(const std::string& name, json args = json::object(), std::string window = "main",
              std::string url = "velmo://localhost/index.html") {
    Answer answer;
    router_->route(InvokeMessage{name, std::move(args)}, channel_into(answer), window, url, host_);
    return answer;
  }

  AppContext context_;
  FakeHost host_;
  std::vector<std::unique_ptr<Service>> services_;
  Dispatcher dispatcher_;
  std::vector<std::string> dispatched_;
  std::optional<CallRouter> router_;
};

TEST_F(CommandChannel, ServicesAreRegisteredInOrder) {
  ASSERT_EQ(services_.size(), 4u);
  EXPECT_EQ(services_[0]->plugin(), "opener");
  EXPECT_EQ(services_[1]->plugin(), "dialog");
  EXPECT_EQ(services_[2]->plugin(), "updater");
  EXPECT_EQ(services_[3]->plugin(), "process");
}

TEST_F(CommandChannel, CommandsGoToTheDispatcher) {
  auto answer = call("svn_check");
  EXPECT_EQ(answer.ok, true);
  EXPECT_EQ(answer.json, "\"1.14.2\"");
  // An unclaimed command reaches the dispatcher too, then comes back as not found.
  auto unknown = call("nope", json::array());
  EXPECT_EQ(unknown.ok, false);
  EXPECT_EQ(unknown.json, "\"Command nope not found\"");
  EXPECT_EQ(dispatched_, (std::vector<std::string>{"svn_check", "nope"}));
}

TEST_F(CommandChannel, OnlyTheMainWindowsPageOnTheAppOriginMayCall) {
  // Each row breaks one rule: wrong window, other origin, an extra port, a host that only starts
  // with localhost, or no such origin at all. Dispatcher and plugin commands alike are refused
  // before the dispatcher sees them.
  for (auto [window, url] :
       std::vector<std::pair<std::string, std::string>>{{"other", "velmo://localhost/index.html"},
                                                        {"main", "https://example.com/"},
                                                        {"main", "velmo://localhost:8080/index.html"},
                                                        {"main", "velmo://localhost.example.com/"},
                                                        {"main", "about:blank"}}) {
    for (const char* name : {"svn_check", "plugin:app|version"}) {
      auto answer = call(name, json::object(), window, url);
      EXPECT_EQ(answer.ok, false) << name << " " << url;
      EXPECT_EQ(answer.json, json(std::string("Command ") + name + " not allowed from this page").dump());
    }
  }
  EXPECT_TRUE(dispatched_.empty());
}

TEST_F(CommandChannel, PlatformCommandsOutsideTheGrantAreRefused) {
  // Names must match the grant exactly: a different case or a trailing space is refused like a
  // command never granted.
  for (const char* name : {"plugin:process|exit", "plugin:Process|restart", "plugin:process|restart ",
                           "plugin:window|set_size", "plugin:fs|read_file"}) {
    auto answer = call(name);
    EXPECT_EQ(answer.ok, false) << name;
    EXPECT_EQ(answer.json, json(std::string("Command ") + name + " not allowed").dump());
  }
  EXPECT_EQ(host_.restarts, 0);
  EXPECT_TRUE(dispatched_.empty());
}

TEST_F(CommandChannel, AppVersionAndName) {
  // Both values come from build_context.
  EXPECT_EQ(call("plugin:app|version").json, "\"0.5.4\"");
  EXPECT_EQ(call("plugin:app|name").json, "\"Velmo\"");
}

TEST_F(CommandChannel, AGrantedCommandThisShellLacksIsNotFound) {
  // Granted but served by no service, so the answer is not found rather than not allowed.
  auto answer = call("plugin:window|inner_size");
  EXPECT_EQ(answer.ok, false);
  EXPECT_EQ(answer.json, "\"Command plugin:window|inner_size not found\"");
}

TEST_F(CommandChannel, OpenerOpensOnlyUrlsInScopeAndNeverWithAChosenProgram) {
  auto opened = call("plugin:opener|open_url", {{"url", "https://wordpress.org/"}});
  EXPECT_EQ(opened.ok, true);
  EXPECT_EQ(opened.json, "null");
  // Naming a program with "with" is refused even for an allowed URL; file and javascript schemes
  // are refused, and only the first URL reaches the host.
  auto with = call("plugin:opener|open_url", {{"url", "https://wordpress.org/"}, {"with", "xterm"}});
  EXPECT_EQ(with.ok, false);
  auto file = call("plugin:opener|open_url", {{"url", "file:///etc/passwd"}});
  EXPECT_EQ(file.ok, false);
  EXPECT_EQ(file.json, "\"Not allowed to open url file:///etc/passwd\"");
  auto script = call("plugin:opener|open_url", {{"url", "javascript:alert(1)"}});
  EXPECT_EQ(script.ok, false);
  EXPECT_EQ(host_.opened, std::vector<std::string>{"https://wordpress.org/"});
}

TEST_F(CommandChannel, OpenerHandsTheSystemOnlyTheCanonicalUrl) {
  // The host receives the canonical form: quotes and spaces percent-encoded, scheme and host
  // lowercased with a / path added, and the mailto query's space encoded.
  EXPECT_EQ(call("plugin:opener|open_url", {{"url", "https://example.com/q\" --quoted-arg \"x"}}).ok, true);
  EXPECT_EQ(call("plugin:opener|open_url", {{"url", "HTTPS://WordPress.org"}}).ok, true);
  EXPECT_EQ(call("plugin:opener|open_url", {{"url", "mailto:ana@example.com?subject=Hola mundo"}}).ok, true);
  EXPECT_EQ(host_.opened,
            (std::vector<std::string>{"https://example.com/q%22%20--quoted-arg%20%22x", "https://wordpress.org/",
                                      "mailto:ana@example.com?subject=Hola%20mundo"}));
  // A quote inside the host is refused rather than encoded, and the count of opened URLs stays 3.
  auto bad_host = call("plugin:opener|open_url", {{"url", "https://exa\"mple.com/"}});
  EXPECT_EQ(bad_host.ok, false);
  EXPECT_EQ(bad_host.json, json("Not allowed to open url https://exa\"mple.com/").dump());
  EXPECT_EQ(host_.opened.size(), 3u);
}

// The services word their refusals of arguments as the commands' argument readers do.
TEST_F(CommandChannel, ServicesRefuseBadArgumentsInTheCommandsWords) {
  // A wrong type or wrong shape both read as a missing url key, while options that are not an
  // object get their own refusal.
  const struct {
    const char* name;
    json args;
    const char* refusal;
  } cases[] = {
      {"plugin:opener|open_url", json::object(),
       "invalid args `url` for command `open_url`: command open_url missing required key url"},
      {"plugin:opener|open_url",
       {{"url", 5}},
       "invalid args `url` for command `open_url`: command open_url missing required key url"},
      {"plugin:opener|open_url", json::array(),
       "invalid args `url` for command `open_url`: command open_url missing required key url"},
      {"plugin:dialog|open", {{"options", "x"}}, "invalid args `options` for command `open`: expected an object"},
      {"plugin:dialog|save",
       {{"options", json::array()}},
       "invalid args `options` for command `save`: expected an object"},
  };
  for (const auto& c : cases) {
    auto answer = call(c.name, c.args);
    EXPECT_EQ(answer.ok, false) << c.name << " " << c.args.dump();
    EXPECT_EQ(answer.json, json(c.refusal).dump()) << c.name << " " << c.args.dump();
  }
  EXPECT_TRUE(host_.opened.empty());
  EXPECT_TRUE(host_.dialogs.empty());
}

TEST_F(CommandChannel, DialogsPassTheirOptionsAndAnswerThePathOrNull) {
  host_.dialog_answer = {"/home/u/wc"};
  // The dialog options arrive as DialogRequest fields; with one path chosen, the answer is that
  // path as a JSON string.
  auto folder = call("plugin:dialog|open", {{"options", {{"directory", true}, {"multiple", false}}}});
  EXPECT_EQ(folder.json, "\"/home/u/wc\"");
  ASSERT_EQ(host_.dialogs.size(), 1u);
  EXPECT_TRUE(host_.dialogs[0].directory);
  EXPECT_EQ(host_.dialogs[0].kind, DialogRequest::Kind::open);

  // An empty answer stands for a cancelled dialog: ok is still true and the value is null.
  host_.dialog_answer = {};
  auto cancelled = call("plugin:dialog|save", {{"options", {{"defaultPath", "cambios.patch"}}}});
  EXPECT_EQ(cancelled.ok, true);
  EXPECT_EQ(cancelled.json, "null");
  ASSERT_EQ(host_.dialogs.size(), 2u);
  EXPECT_EQ(host_.dialogs[1].kind, DialogRequest::Kind::save);
  EXPECT_EQ(host_.dialogs[1].default_path, "cambios.patch");
}

TEST_F(CommandChannel, TheUpdaterNeedsAProgressChannelToInstall) {
  // configure must succeed first; the install then fails because FakeHost::channel never returns a
  // progress channel for rid.
  ASSERT_TRUE(services_[2]->configure(context_).has_value());
  auto answer = call("plugin:updater|download_and_install", {{"rid", 1}});
  EXPECT_EQ(answer.ok, false);
}

TEST_F(CommandChannel, RestartGoesToTheHost) {
  auto answer = call("plugin:process|restart");
  // The host's refusal text becomes the answer's value.
  EXPECT_EQ(host_.restarts, 1);
  EXPECT_EQ(answer.json, "\"restart refused in tests\"");
}

TEST(PageMessages, ParseTheThreeKinds) {
  auto invoke = parse_page_message(R"({"kind":"invoke","cmd":"svn_log","args":{"path":"/wc","limit":50}})");
  ASSERT_TRUE(invoke);
  auto& call = std::get<InvokeMessage>(*invoke);
  EXPECT_EQ(call.name, "svn_log");
  EXPECT_EQ(call.args["limit"], 50);
  EXPECT_TRUE(std::holds_alternative<EventsMessage>(*parse_page_message(R"({"kind":"events"})")));
  // 4294967295 is the largest accepted id; the bad list also refuses an empty text, an array, a
  // missing cmd, an unknown kind, a negative id and 1.0.
  EXPECT_EQ(std::get<UnregisterMessage>(*parse_page_message(R"({"kind":"unregister","id":7})")).callback, 7u);
  EXPECT_EQ(std::get<UnregisterMessage>(*parse_page_message(R"({"kind":"unregister","id":4294967295})")).callback,
            4294967295u);
  for (const char* bad :
       {"", "[]", "{\"kind\":\"invoke\"}", "{\"kind\":\"other\"}", "{\"kind\":\"unregister\",\"id\":-1}",
        // Out of the 32-bit range: 4294967297 would otherwise unregister callback 1.
        "{\"kind\":\"unregister\",\"id\":4294967296}", "{\"kind\":\"unregister\",\"id\":4294967297}",
        "{\"kind\":\"unregister\",\"id\":18446744073709551617}", "{\"kind\":\"unregister\",\"id\":1.0}"})
    EXPECT_FALSE(parse_page_message(bad)) << bad;
}

TEST(PageMessages, AnswersKeepTheValueAsData) {
  // answer_text puts the value text verbatim as the second element of [ok, value].
  EXPECT_EQ(answer_text(true, "\"0.5.4\""), "[true,\"0.5.4\"]");
  EXPECT_EQ(answer_text(false, "\"</script>'); alert(1); //\""), "[false,\"</script>'); alert(1); //\"]");
  // events_text builds one [id, payload] pair per event, and [] for none.
  EXPECT_EQ(events_text({{3, "{\"index\":0}"}, {4, "{}"}}), "[[3,{\"index\":0}],[4,{}]]");
  EXPECT_EQ(events_text({}), "[]");
}

TEST(ProgressChannels, NumberedMessagesThenTheEndMarker) {
  // Only the exact prefix __CHANNEL__: followed by digits gives an id; a lowercase prefix, no
  // digits, trailing text or a JSON number are refused.
  EXPECT_EQ(parse_channel_ref("__CHANNEL__:12"), 12u);
  EXPECT_EQ(parse_channel_ref("__CHANNEL__:"), std::nullopt);
  EXPECT_EQ(parse_channel_ref("__CHANNEL__:1x"), std::nullopt);
  EXPECT_EQ(parse_channel_ref("__channel__:1"), std::nullopt);
  EXPECT_EQ(parse_channel_ref(12), std::nullopt);

  std::vector<std::pair<uint32_t, json>> sent;
  // Each send is wrapped as {index, message} with index counting from 0, and end() sends {index,
  // end: true} with the next index, all to id 5: here indexes 0, 1 and 2.
  ProgressChannel channel(5, [&](uint32_t id, std::string text) { sent.emplace_back(id, json::parse(text)); });
  channel.send({{"event", "Started"}});
  channel.send({{"event", "Finished"}});
  channel.end();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].first, 5u);
  EXPECT_EQ(sent[0].second, json({{"index", 0}, {"message", {{"event", "Started"}}}}));
  EXPECT_EQ(sent[1].second["index"], 1);
  EXPECT_EQ(sent[2].second, json({{"index", 2}, {"end", true}}));
}

}  // namespace
}  // namespace velmo::shell
