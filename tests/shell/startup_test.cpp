// Start-up: the configuration thread and the failures that end the process with code 101.
#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "app/app.hpp"
#include "app/build_context.hpp"
#include "app/config_thread.hpp"
#include "svn/runner.hpp"

namespace velmo::app {
namespace {

TEST(ConfigThread, RunsTheBuildOnAnEightMebibyteStackOfItsOwn) {
  size_t stack = 0;
  char name[32] = {};
  bool other_thread = false;
  const pthread_t caller = pthread_self();
  auto context = run_on_config_thread([&] {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    pthread_getname_np(pthread_self(), name, sizeof name);
    other_thread = !pthread_equal(caller, pthread_self());
    return build_context();
  });
  ASSERT_TRUE(context.has_value());
  EXPECT_EQ(stack, 8u * 1024 * 1024);
  EXPECT_EQ(stack, kConfigThreadStack);
  EXPECT_STREQ(name, "velmo-config");
  EXPECT_TRUE(other_thread);
  EXPECT_EQ(context->identifier, "com.dorlemix.velmo");
}

TEST(ConfigThread, AFaultComesBackAsFaulted) {
  auto result = run_on_config_thread([]() -> shell::AppContext { throw std::runtime_error("boom"); });
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, ConfigThreadFailure::faulted);
}

TEST(ConfigThread, AThreadThatCannotStartSaysWhy) {
  // No system grants a stack of this size.
  auto result = run_on_config_thread([] { return build_context(); }, size_t(1) << 60);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, ConfigThreadFailure::not_started);
  EXPECT_NE(result.error().text.find("(os error "), std::string::npos);
}

class StartupDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(StartupDeathTest, AFaultWhileBuildingTheConfigurationExits101AfterTheThreadsReport) {
  EXPECT_EXIT(run_with([]() -> shell::AppContext { throw std::runtime_error("bad configuration value"); }),
              ::testing::ExitedWithCode(101),
              "thread 'velmo-config' failed: bad configuration value\n"
              "velmo: failed to create the generated configuration\n$");
}

TEST_F(StartupDeathTest, NoDisplayExits101WithTheShellsError) {
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        run();
      },
      ::testing::ExitedWithCode(101), "^velmo: error while running the application: no display");
}

TEST_F(StartupDeathTest, AnEscapingExceptionStillExits101) {
  EXPECT_EXIT(
      {
        exit_101_on_uncaught_exceptions();
        std::thread([] { throw std::runtime_error("stray"); }).join();
      },
      ::testing::ExitedWithCode(101), "velmo: fatal error: stray");
}

}  // namespace
}  // namespace velmo::app

namespace velmo::app {
namespace {

class RejectingService final : public shell::Service {
 public:
  std::string_view plugin() const override { return "updater"; }
  std::expected<void, std::string> configure(const shell::AppContext&) override {
    return std::unexpected(std::string("bad key"));
  }
  bool handle(std::string_view, nlohmann::json, std::shared_ptr<shell::AnswerChannel>, shell::Host&) override {
    return false;
  }
};

TEST(ShellBuild, AServiceThatRejectsItsConfigurationFailsTheBuild) {
  shell::AppDescription description;
  description.service(std::make_unique<RejectingService>());
  auto app = shell::build(std::move(description), build_context());
  ASSERT_FALSE(app.has_value());
  EXPECT_EQ(app.error(), "the updater service rejected its configuration: bad key");
}

class FakeApp final : public shell::AppHandle {
 public:
  explicit FakeApp(std::expected<std::string, std::string> folder) : folder_(std::move(folder)) {}
  const shell::AppContext& context() const override { return context_; }
  std::expected<std::string, std::string> resource_folder() const override { return folder_; }

 private:
  shell::AppContext context_;
  std::expected<std::string, std::string> folder_;
};

// One test, in this order: the shipped svn is registered once per process.
TEST(SetupHook, IgnoresAnUnresolvableFolderThenRegistersTheShippedSvn) {
  FakeApp lost(std::unexpected(std::string("no folder")));
  EXPECT_TRUE(setup_hook(lost).has_value());
  EXPECT_EQ(svn::svn_candidates(), std::vector<std::string>{"svn"});

  const auto folder = std::filesystem::temp_directory_path() / ("velmo-setup-hook-" + std::to_string(getpid()));
  FakeApp empty(folder.string());
  EXPECT_TRUE(setup_hook(empty).has_value());  // no shipped svn there yet
  EXPECT_EQ(svn::svn_candidates(), std::vector<std::string>{"svn"});

  const auto shipped = folder / "resources" / "svn" / "bin" / "svn";
  std::filesystem::create_directories(shipped.parent_path());
  std::ofstream(shipped) << "#!/bin/sh\n";
  FakeApp app(folder.string());
  EXPECT_TRUE(setup_hook(app).has_value());
  EXPECT_EQ(svn::svn_candidates(), (std::vector<std::string>{shipped.string(), "svn"}));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace velmo::app
