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
// shared worker waits on a server that never replies. The pool also keeps the turns of tasks that
// must run one at a time per key (a working copy), in the order they were posted; a task waiting
// for its turn holds no worker.
//
// The pool is owned by whoever starts the application (the desktop shell, velmo-invoke); there is
// no global instance.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include <string>
#include <vector>

namespace velmo::commands {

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

  // The keys a task takes its turn on, found on a worker (they may look at the file system).
  using FindKeys = std::move_only_function<std::vector<std::string>()>;

  // Like post, but the task runs only after every task posted before it through post_in_turn that
  // shares one of its keys has ended, in the order of the posts. Its place is taken here, at once;
  // `find_keys` then runs on a worker of the lane (a throw counts as no key), and while the task
  // waits for its turn it holds no worker.
  void post_in_turn(FindKeys find_keys, Task task, Lane lane = Lane::shared);

  // The shared lane's workers.
  std::size_t size() const { return workers_.size() - local_lane_size; }

 private:
  struct Shared;
  static void work(const std::shared_ptr<Shared>& shared, Lane lane);
  static void post_on(const std::shared_ptr<Shared>& shared, Task task, Lane lane);
  static void run_in_turn(const std::shared_ptr<Shared>& shared, std::uint64_t ticket, Task& task);
  std::shared_ptr<Shared> shared_;
  std::vector<std::jthread> workers_;
  OnDestroy on_destroy_;
};

}  // namespace velmo::commands
