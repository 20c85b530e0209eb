// wp_sync_plan on a generated plugin of 20,000 files against a trunk where 1 % differ, beside
// `diff -rq` of the same two trees in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include "wp/workflow.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int folder_count = 20;
constexpr int subfolder_count = 10;
constexpr int files_per_subfolder = 100;  // 20 x 10 x 100 = 20,000 files
constexpr int differ_every = 100;         // 1 %

void write(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Two equal trees, then 1 % of trunk's files changed: half keep their size and differ in their
// last byte (so both files are read whole), half grow by a byte.
class Trees {
 public:
  Trees() {
    std::string pattern = (fs::temp_directory_path() / "velmo-wp-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    std::mt19937 random(42);
    std::uniform_int_distribution<size_t> size(200, 8000);
    int n = 0;
    for (int f = 0; f < folder_count; ++f) {
      for (int s = 0; s < subfolder_count; ++s) {
        const fs::path relative = fs::path("src") / ("module-" + std::to_string(f)) / ("part-" + std::to_string(s));
        fs::create_directories(plugin() / relative);
        fs::create_directories(trunk() / relative);
        for (int i = 0; i < files_per_subfolder; ++i, ++n) {
          std::string content(size(random), 'a' + static_cast<char>(n % 26));
          const fs::path file = relative / ("file-" + std::to_string(i) + ".php");
          write(plugin() / file, content);
          if (n % differ_every == 0) {
            if ((n / differ_every) % 2 == 0)
              content.back() = '#';
            else
              content.push_back('#');
          }
          write(trunk() / file, content);
        }
      }
    }
  }
  ~Trees() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path plugin() const { return root_ / "plugin"; }
  fs::path trunk() const { return root_ / "trunk"; }

 private:
  fs::path root_;
};

const Trees& trees() {
  static const Trees instance;
  return instance;
}

void BM_WpSyncPlan(benchmark::State& state) {
  const auto& t = trees();
  for (auto _ : state) {
    auto plan = velmo::wp::wp_sync_plan(t.plugin().string(), t.trunk().string());
    if (!plan || plan->modified.size() != 200) state.SkipWithError("unexpected plan");
    benchmark::DoNotOptimize(plan);
  }
}

void BM_DiffRq(benchmark::State& state) {
  const auto& t = trees();
  const std::string command = "diff -rq '" + t.plugin().string() + "' '" + t.trunk().string() + "' > /dev/null";
  for (auto _ : state) {
    // diff exits 1 when the trees differ, as they do here.
    const int status = std::system(command.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 1) state.SkipWithError("diff -rq failed");
  }
}

BENCHMARK(BM_WpSyncPlan)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DiffRq)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
