#pragma once
// A fixed set of worker threads that run fire-and-forget tasks in the order they were posted.
//
// Command tasks mostly sit waiting for an svn child process, so what matters is a handful of
// threads that block independently and a queue in front of them; that is a mutex, a condition
// variable and a deque. A general-purpose scheduler (work stealing, futures, priorities) would add
// a dependency and nothing the command surface uses, so the pool is our own, on std::jthread.
//
// Two lanes, each with its own workers and queue: the shared lane takes every task that may wait
// on a server, the local lane the calls that touch no server, so those answer even while every
// shared worker waits on a server that never replies. The pool also keeps the key locks that its
// tasks hold to run one at a time per working copy.
//
// The pool is owned by whoever starts the application (the desktop shell, velmo-invoke); there is
// no global instance.
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>

#include "lib/key_locks.hpp"
#include <vector>

namespace velmo {

class TaskPool {
 public:
  using Task = std::move_only_function<void()>;

  // What the destructor does about tasks that are still running.
  enum class OnDestroy {
    wait,     // join every worker: running tasks finish first (tests, velmo-invoke)
    abandon,  // leave running tasks to end with the process (the desktop app at exit)
  };

  enum class Lane { shared, local };

  // Several workers so that calls overlap; at least one.
  static std::size_t default_size();
  // The local lane's workers: its calls end by themselves, so a few are enough.
  static constexpr std::size_t local_lane_size = 4;

  explicit TaskPool(std::size_t workers = default_size(), OnDestroy on_destroy = OnDestroy::wait);
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;
  // Queued tasks that have not started are dropped unrun; see OnDestroy for running ones.
  ~TaskPool();

  // Queues the task on the lane and returns at once. A task that throws does not take its worker down.
  void post(Task task, Lane lane = Lane::shared);

  // The shared lane's workers.
  std::size_t size() const { return workers_.size() - local_lane_size; }

  // Shared with the tasks that hold them, so an abandoned task never touches freed state.
  const std::shared_ptr<KeyLocks>& key_locks() const { return key_locks_; }

 private:
  struct Shared;
  static void work(const std::shared_ptr<Shared>& shared, Lane lane);
  std::shared_ptr<Shared> shared_;
  std::shared_ptr<KeyLocks> key_locks_ = std::make_shared<KeyLocks>();
  std::vector<std::jthread> workers_;
  OnDestroy on_destroy_;
};

}  // namespace velmo
