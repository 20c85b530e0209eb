// wp_sync_apply of a 20,000-entry plan (10,000 modified, 5,000 added, 5,000 deleted, beside 5,000
// unchanged files) against `rsync -a --delete` of the same two trees, in interleaved rounds: trunk
// is put back from a template before each timed run, and the disk is flushed first, so neither
// pays for the other's writes. Prints the median of each and the ratio apply / rsync, in wall
// time (what the user waits) and in CPU time (user + system, of rsync's processes summed), which a
// busy shared machine disturbs less.
//   velmo_wp_apply_bench [ROUNDS]      (default 7)
//   velmo_wp_apply_bench apply ROUNDS  (only the applies, for a profiler: perf record, strace -c)
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "wp/workflow.hpp"

namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

class Trees {
 public:
  Trees() {
    std::string pattern = (fs::temp_directory_path() / "velmo-wp-apply-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    fs::create_directories(root_ / "wc/.svn");  // all the sync asks of a working copy
    std::mt19937 random(42);
    std::uniform_int_distribution<size_t> size(200, 8000);
    const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (int n = 0; n < 25'000; ++n) {
      const fs::path relative = fs::path("src") / ("module-" + std::to_string(n / 1000)) /
                                ("part-" + std::to_string(n / 100 % 10)) / ("file-" + std::to_string(n) + ".php");
      const std::string content(size(random), static_cast<char>('a' + n % 26));
      switch (n % 5) {
        case 0:
        case 1:  // modified
          write(plugin() / relative, content);
          write(template_trunk() / relative, content + "old");
          fs::last_write_time(template_trunk() / relative, old_time);
          break;
        case 2:  // added
          write(plugin() / relative, content);
          break;
        case 3:  // deleted
          write(template_trunk() / relative, content);
          break;
        case 4:  // unchanged, with the same time, so rsync passes it over as the plan does
          write(plugin() / relative, content);
          write(template_trunk() / relative, content);
          fs::last_write_time(template_trunk() / relative, fs::last_write_time(plugin() / relative));
          break;
      }
    }
  }
  ~Trees() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path plugin() const { return root_ / "plugin"; }
  fs::path trunk() const { return root_ / "wc/trunk"; }
  fs::path template_trunk() const { return root_ / "template"; }

  // Trunk as the template has it, written out to the disk, so the timed run starts from rest.
  void reset_trunk() const {
    std::error_code ec;
    fs::remove_all(trunk(), ec);
    run("cp -a " + quoted(template_trunk()) + " " + quoted(trunk()));
    const int fd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      ::syncfs(fd);
      ::close(fd);
    }
  }

 private:
  fs::path root_;
};

struct Cost {
  double wall = 0;
  double cpu = 0;
};

double cpu_seconds(int who) {
  rusage usage{};
  ::getrusage(who, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// `who`: RUSAGE_SELF for work in this process, RUSAGE_CHILDREN for a command it waits for.
Cost measure(int who, const std::function<void()>& work) {
  const double cpu_before = cpu_seconds(who);
  const auto start = std::chrono::steady_clock::now();
  work();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          cpu_seconds(who) - cpu_before};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const bool apply_only = argc > 1 && std::string(argv[1]) == "apply";
  const int rounds = argc > 1 + apply_only ? std::max(1, std::atoi(argv[1 + apply_only])) : 7;
  const Trees trees;
  trees.reset_trunk();
  const auto plan = velmo::wp::wp_sync_plan(trees.plugin().string(), trees.trunk().string());
  if (!plan || plan->modified.size() != 10'000 || plan->added.size() != 5'000 || plan->deleted.size() != 5'000) {
    std::fprintf(stderr, "unexpected plan\n");
    return 1;
  }
  const std::string rsync = "rsync -a --delete " + quoted(trees.plugin()) + "/ " + quoted(trees.trunk()) + "/";
  std::vector<double> apply_wall, rsync_wall, wall_ratios, apply_cpu, rsync_cpu, cpu_ratios;
  for (int round = 0; round < rounds; ++round) {
    trees.reset_trunk();
    const Cost apply = measure(RUSAGE_SELF, [&] {
      const auto handled = velmo::wp::wp_sync_apply(trees.plugin().string(), trees.trunk().string(), *plan);
      if (!handled) throw std::runtime_error(handled.error());
    });
    if (apply_only) {
      std::printf("round %d: wp_sync_apply %.3f s (cpu %.3f s)\n", round + 1, apply.wall, apply.cpu);
      continue;
    }
    trees.reset_trunk();
    const Cost by_rsync = measure(RUSAGE_CHILDREN, [&] { run(rsync); });
    apply_wall.push_back(apply.wall);
    rsync_wall.push_back(by_rsync.wall);
    wall_ratios.push_back(apply.wall / by_rsync.wall);
    apply_cpu.push_back(apply.cpu);
    rsync_cpu.push_back(by_rsync.cpu);
    cpu_ratios.push_back(apply.cpu / by_rsync.cpu);
    std::printf("round %d: wp_sync_apply %.3f s (cpu %.3f s), rsync -a --delete %.3f s (cpu %.3f s)\n", round + 1,
                apply.wall, apply.cpu, by_rsync.wall, by_rsync.cpu);
    std::fflush(stdout);
  }
  if (apply_only) return 0;
  std::printf("median of %d rounds, wall: wp_sync_apply %.3f s, rsync -a --delete %.3f s, ratio %.2f (paired %.2f)\n",
              rounds, median(apply_wall), median(rsync_wall), median(apply_wall) / median(rsync_wall),
              median(wall_ratios));
  std::printf("median of %d rounds, cpu:  wp_sync_apply %.3f s, rsync -a --delete %.3f s, ratio %.2f (paired %.2f)\n",
              rounds, median(apply_cpu), median(rsync_cpu), median(apply_cpu) / median(rsync_cpu), median(cpu_ratios));
  return 0;
}
