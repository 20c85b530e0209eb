// Writing large answers: a status of many paths and a long history, straight from the records.
#include <benchmark/benchmark.h>

#include "commands/answers.hpp"
#include "commands/arg_readers.hpp"

namespace {

// Builds `count` status records whose paths carry backslashes. Each index divisible by 3 gets no
// revision, so the body writer meets both shapes: i = 0 gives nullopt, and i = 4 gives "1004".
std::vector<velmo::svn::StatusItem> status_items(std::size_t count) {
  std::vector<velmo::svn::StatusItem> items;
  items.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    items.push_back({"C:\\work\\plugin\\trunk\\includes\\file-" + std::to_string(i) + ".php", "modified",
                     i % 3 ? std::optional<std::string>(std::to_string(1000 + i)) : std::nullopt});
  }
  return items;
}

std::vector<velmo::svn::LogEntry> log_entries(std::size_t count) {
  std::vector<velmo::svn::LogEntry> entries;
  entries.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Revisions run from `count` down to 1, newest first. Each message holds double quotes, a
    // non-ASCII letter, blank lines and a tab.
    entries.push_back({std::to_string(count - i), "ana", "2024-05-01T10:00:00.000000Z",
                       "Ajusta \"readme\" y la versión\n\n- detalle\t" + std::to_string(i)});
  }
  return entries;
}

void BM_StatusItemsBody(benchmark::State& state) {
  // The records are built once, outside the timed loop, so only the writing of the body is
  // measured.
  const auto items = status_items(static_cast<std::size_t>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto body = velmo::commands::status_items_body(items);
    // Summing the body sizes over all iterations lets SetBytesProcessed report the total bytes
    // written, and DoNotOptimize keeps the unused body from being dropped.
    bytes += body.size();
    benchmark::DoNotOptimize(body);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  // Each iteration writes range(0) records, e.g. 1000 × iterations for the smaller argument.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StatusItemsBody)->Arg(1000)->Arg(100000);

void BM_LogEntriesBody(benchmark::State& state) {
  const auto entries = log_entries(static_cast<std::size_t>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto body = velmo::commands::log_entries_body(entries);
    bytes += body.size();
    benchmark::DoNotOptimize(body);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LogEntriesBody)->Arg(1000)->Arg(100000);

// Reading a commit's list of paths out of the arguments.
void BM_ReadTextList(benchmark::State& state) {
  nlohmann::json paths = nlohmann::json::array();
  for (int i = 0; i < state.range(0); ++i) paths.push_back("trunk/includes/file-" + std::to_string(i) + ".php");
  const nlohmann::json args = {{"paths", paths}, {"message", "m"}};
  for (auto _ : state) {
    state.PauseTiming();
    // Each iteration reads from a fresh copy of the arguments, and the copy is made with the timer
    // paused so it is not counted.
    velmo::shell::InvokeArgs call = args;
    state.ResumeTiming();
    auto list = velmo::commands::read_text_list_arg("svn_commit", "paths", call);
    benchmark::DoNotOptimize(list);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadTextList)->Arg(10000);

}  // namespace

// Supplies main, which runs every BENCHMARK registered above.
BENCHMARK_MAIN();
