/*
 * Checks that TaskPool runs posted tasks on separate workers, survives throwing tasks, keeps a
 * local lane free of the shared workers, and on destruction finishes running tasks but drops
 * queued ones. It also checks that KeyLocks holds wait only for their own keys.
 */
#include "lib/task_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <optional>
#include <stdexcept>
#include <thread>

namespace velmo {
namespace {

using namespace std::chrono_literals;

TEST(TaskPool, RunsEveryPostedTaskOnce) {
  std::atomic<int> runs{0};
  {
    TaskPool pool(4);
    std::latch done(200);
    for (int i = 0; i < 200; ++i) {
      pool.post([&] {
        runs++;
        done.count_down();
      });
    }
    done.wait();
  }
  EXPECT_EQ(runs.load(), 200);
}

TEST(TaskPool, ABlockedTaskDoesNotHoldBackOthers) {
  TaskPool pool(2);
  std::promise<void> release;
  auto released = release.get_future().share();
  std::promise<void> fast_ran;
  // With two workers, this task occupies one until release is set, so the second task can only run
  // on the other.
  pool.post([released] { released.wait(); });
  pool.post([&] { fast_ran.set_value(); });
  EXPECT_EQ(fast_ran.get_future().wait_for(5s), std::future_status::ready);
  release.set_value();
}

TEST(TaskPool, AThrowingTaskKeepsItsWorker) {
  TaskPool pool(1);
  pool.post([] { throw std::runtime_error("boom"); });
  std::promise<void> after;
  pool.post([&] { after.set_value(); });
  EXPECT_EQ(after.get_future().wait_for(5s), std::future_status::ready);
}

TEST(TaskPool, DestroyingWaitsForRunningTasksAndDropsQueuedOnes) {
  std::atomic<bool> finished{false};
  std::atomic<int> queued_runs{0};
  std::latch started(1);
  {
    TaskPool pool(1);
    pool.post([&] {
      started.count_down();
      std::this_thread::sleep_for(100ms);
      finished = true;
    });
    // Waiting for started puts the five tasks behind a task already running on the single worker,
    // so they are still queued when the pool's scope ends.
    started.wait();
    for (int i = 0; i < 5; ++i) pool.post([&] { queued_runs++; });
  }
  EXPECT_TRUE(finished.load());
  EXPECT_EQ(queued_runs.load(), 0);
}

TEST(TaskPool, HasSeveralWorkersByDefault) { EXPECT_GE(TaskPool::default_size(), 8u); }

}  // namespace
}  // namespace velmo

namespace velmo {
namespace {

TEST(TaskPool, TheLocalLaneRunsWhileEverySharedWorkerIsBlocked) {
  std::latch release(1);
  std::latch local_ran(1);
  TaskPool pool(2);
  // Three blocking tasks on two workers leave both shared workers waiting on release and one task
  // queued, so local_ran can only count down through the local lane.
  for (int i = 0; i < 3; ++i) pool.post([&] { release.wait(); });
  pool.post([&] { local_ran.count_down(); }, TaskPool::Lane::local);
  local_ran.wait();
  release.count_down();
}

TEST(KeyLocks, AHoldWaitsOnlyForItsOwnKeysAndTakesThemAllAtOnce) {
  KeyLocks locks;
  std::optional<KeyLocks::Hold> first(locks.hold({"wc-a"}));
  // Other keys are not held back.
  { const auto other = locks.hold({"wc-b", "wc-b"}); }
  std::atomic<bool> second_held{false};
  std::jthread second([&] {
    const auto hold = locks.hold({"wc-c", "wc-a"});
    second_held = true;
  });
  // While the second waits for "wc-a" it holds nothing, so "wc-c" is free.
  { const auto third = locks.hold({"wc-c"}); }
  EXPECT_FALSE(second_held);
  first.reset();
  second.join();
  EXPECT_TRUE(second_held);
  { const auto again = locks.hold({"wc-a", "wc-c"}); }
}

}  // namespace
}  // namespace velmo
