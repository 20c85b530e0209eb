// The updater's shell service: command names, arguments, the progress channel and the answers.
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include <gtest/gtest.h>

#include "local_server.hpp"
#include "support/temp_folder.hpp"
#include "updater/shell_service.hpp"

using namespace velmo;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Unlike the minisign test's fixture, a missing file is not reported here; it just gives an empty
// string.
std::string fixture(const std::string& name) {
  std::ifstream in(fs::path(VELMO_UPDATER_FIXTURES) / name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Collects the one answer a command sends through its AnswerChannel, possibly from another thread,
// and lets the test wait for it.
struct Answer {
  std::mutex mutex;
  std::condition_variable done;
  std::optional<std::pair<bool, std::string>> value;

  std::shared_ptr<shell::AnswerChannel> channel() {
    // The callback captures this, so the Answer must outlive every use of the channel; each test
    // keeps it on the stack until wait() returns.
    return std::make_shared<shell::AnswerChannel>([this](bool ok, std::string text) {
      std::lock_guard lock(mutex);
      value = {ok, std::move(text)};
      done.notify_all();
    });
  }
  std::pair<bool, std::string> wait() {
    std::unique_lock lock(mutex);
    // Waits at most 30 seconds. With no answer by then it returns false and "no answer", so a hung
    // command fails the test instead of blocking it.
    done.wait_for(lock, std::chrono::seconds(30), [&] { return value.has_value(); });
    return value.value_or(std::pair<bool, std::string>{false, "no answer"});
  }
};

// A host whose dialogs do nothing and whose system open and restart succeed. Progress messages are
// recorded as the channel id, a space and the text.
class FakeHost final : public shell::Host {
 public:
  explicit FakeHost(shell::AppContext context) : context_(std::move(context)) {}
  const shell::AppContext& context() const override { return context_; }
  void show_file_dialog(shell::DialogRequest, std::function<void(std::vector<std::string>)>) override {}
  std::expected<void, std::string> open_with_system(const std::string&) override { return {}; }
  std::expected<void, std::string> restart() override { return {}; }
  // Gives no channel when parse_channel_ref cannot read arg as a channel reference.
  std::optional<shell::ProgressChannel> channel(const json& arg) override {
    auto callback = shell::parse_channel_ref(arg);
    if (!callback) return std::nullopt;
    return shell::ProgressChannel(*callback, [this](uint32_t id, std::string text) {
      std::lock_guard lock(mutex);
      messages.push_back(std::to_string(id) + " " + text);
    });
  }
  std::expected<std::string, std::string> resource_folder() const override { return std::string("/"); }

  // Guards messages, which the channel callback may write from another thread while the test reads
  // them.
  std::mutex mutex;
  std::vector<std::string> messages;

 private:
  shell::AppContext context_;
};

class UpdaterService : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.start());
    dir_ = folder_.path();
    exe_ = dir_ / "velmo";
    // The executable is a file holding "old build", so a test can tell whether an install replaced
    // it.
    std::ofstream(exe_) << "old build";
    // The running version is 0.5.4, below the 0.6.0 that the endpoint query names, so check has an
    // update to offer.
    context_.version = *shell::parse_plain_semver("0.5.4");
    context_.plugins = {
        {"updater",
         {{"endpoints", {server_.base() + "/manifest.json?version=0.6.0&package=package.bin&sig=package.bin.minisig"}},
          {"pubkey", fixture("test.pub")},
          {"windows", {{"installMode", "passive"}}}}}};
    // Points HTTPS at the local server's CA file and installs into the temporary executable as
    // linux-x86_64.
    service_ = updater::make_updater_service([this](updater::UpdaterSettings& s) {
      s.https.ca_file = server_.ca_file();
      s.executable = exe_;
      s.platform = "linux-x86_64";
    });
    // configure reads the updater section, including the public key, before any command is
    // handled.
    ASSERT_TRUE(service_->configure(context_).has_value());
  }

  updater_test::LocalUpdateServer server_;
  velmo::test::TempFolder folder_;
  fs::path dir_;
  fs::path exe_;
  shell::AppContext context_;
  std::unique_ptr<shell::Service> service_;
};

TEST_F(UpdaterService, ChecksDownloadsAndInstalls) {
  FakeHost host(context_);
  Answer checked;
  // handle returns true for a known command; the result arrives later through the channel.
  ASSERT_TRUE(service_->handle("check", json::object(), checked.channel(), host));
  auto [ok, offer] = checked.wait();
  ASSERT_TRUE(ok) << offer;
  json record = json::parse(offer);
  EXPECT_EQ(record["version"], "0.6.0");
  EXPECT_EQ(record["currentVersion"], "0.5.4");
  EXPECT_EQ(record["body"], "Notas de la versión");

  Answer installed;
  // The rid from the check answer names the offer, and onEvent names channel 9, so every progress
  // message starts with "9 ".
  ASSERT_TRUE(service_->handle("download_and_install", {{"onEvent", "__CHANNEL__:9"}, {"rid", record["rid"]}},
                               installed.channel(), host));
  auto [done, answer] = installed.wait();
  ASSERT_TRUE(done) << answer;
  // A successful install answers with the JSON null.
  EXPECT_EQ(answer, "null");
  std::lock_guard lock(host.mutex);
  // Expects Started, Finished and the end marker, plus at least one more message. Each message's
  // index equals its position, so the last two indices follow from the count.
  ASSERT_GE(host.messages.size(), 4u);
  EXPECT_EQ(host.messages.front(), R"(9 {"index":0,"message":{"data":{"contentLength":3000},"event":"Started"}})");
  EXPECT_EQ(host.messages[host.messages.size() - 2],
            "9 {\"index\":" + std::to_string(host.messages.size() - 2) + ",\"message\":{\"event\":\"Finished\"}}");
  EXPECT_EQ(host.messages.back(), "9 {\"end\":true,\"index\":" + std::to_string(host.messages.size() - 1) + "}");
  // The executable now holds exactly the package bytes.
  EXPECT_EQ(fixture("package.bin"), [&] {
    std::ifstream in(exe_, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }());
}

TEST_F(UpdaterService, RefusesBadArgumentsAndUnknownCommands) {
  FakeHost host(context_);
  struct Case {
    json args;
    const char* error;
  };
  // The cases are a missing or negative rid, a missing onEvent, and a rid with no offer behind it;
  // errors come back as JSON strings.
  const Case cases[] = {
      {json::object(), "\"invalid args `rid` for command `download_and_install`: expected a resource number\""},
      {{{"rid", -1}, {"onEvent", "__CHANNEL__:1"}},
       "\"invalid args `rid` for command `download_and_install`: expected a resource number\""},
      {{{"rid", 1}}, "\"invalid args `onEvent` for command `download_and_install`: expected a channel\""},
      {{{"rid", 77}, {"onEvent", "__CHANNEL__:1"}}, "\"No hay ninguna actualización con el número 77.\""},
  };
  for (const auto& c : cases) {
    Answer a;
    ASSERT_TRUE(service_->handle("download_and_install", c.args, a.channel(), host));
    auto [ok, text] = a.wait();
    EXPECT_FALSE(ok) << c.args.dump();
    EXPECT_EQ(text, c.error) << c.args.dump();
  }
  Answer unknown;
  // An unknown command is not handled at all: handle returns false rather than answering with an
  // error.
  EXPECT_FALSE(service_->handle("install", json::object(), unknown.channel(), host));
}

// A package whose signature does not verify is rejected as a record the page tells apart; one that
// could not be downloaded keeps a plain text. Neither replaces the executable.
TEST_F(UpdaterService, APackageThatDoesNotVerifyIsRejectedAsNotAuthentic) {
  struct Case {
    std::string query;
    std::string rejection;
  };
  // Signature failures come back as a record with notAuthentic set. The download failure stays a
  // plain JSON string, of which only the start is compared.
  const Case cases[] = {
      {"package=package.tampered.bin&sig=package.bin.minisig",
       R"({"notAuthentic":true,"text":"La firma del paquete no es válida."})"},
      {"package=package.bin&sig=package.bin.other-key.minisig",
       R"({"notAuthentic":true,"text":"El paquete está firmado con otra clave."})"},
      {"package=x&sig=package.bin.minisig&package_path=%2Ffiles%2Fmissing.bin",
       "\"No se pudo descargar " + server_.base() + "/files/missing.bin"},
  };
  for (const auto& c : cases) {
    // Each case configures a fresh service with its own endpoint query.
    context_.plugins["updater"]["endpoints"] = {server_.base() + "/manifest.json?version=0.6.0&" + c.query};
    auto service = updater::make_updater_service([this](updater::UpdaterSettings& s) {
      s.https.ca_file = server_.ca_file();
      s.executable = exe_;
      s.platform = "linux-x86_64";
    });
    ASSERT_TRUE(service->configure(context_).has_value());
    FakeHost host(context_);
    Answer checked;
    ASSERT_TRUE(service->handle("check", json::object(), checked.channel(), host));
    auto [ok, offer] = checked.wait();
    ASSERT_TRUE(ok) << offer;
    Answer installed;
    ASSERT_TRUE(service->handle("download_and_install",
                                {{"onEvent", "__CHANNEL__:3"}, {"rid", json::parse(offer)["rid"]}}, installed.channel(),
                                host));
    auto [done, rejection] = installed.wait();
    EXPECT_FALSE(done) << c.query;
    // rfind from position 0 tests that the answer starts with the expected text.
    EXPECT_EQ(rejection.rfind(c.rejection, 0), 0u) << rejection;
    std::ifstream in(exe_, std::ios::binary);
    std::ostringstream kept;
    kept << in.rdbuf();
    // A rejected package leaves the old executable untouched.
    EXPECT_EQ(kept.str(), "old build") << c.query;
  }
}

TEST_F(UpdaterService, ABrokenKeyStopsTheBuild) {
  context_.plugins["updater"]["pubkey"] = "not a key";
  // No settings are overridden; the broken key alone makes configure fail.
  auto service = updater::make_updater_service();
  auto configured = service->configure(context_);
  ASSERT_FALSE(configured.has_value());
  EXPECT_EQ(configured.error(), "La clave pública de actualizaciones no es válida.");
}

}  // namespace
