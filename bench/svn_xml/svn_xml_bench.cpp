// Reading large svn --xml documents into records: a 10,000-entry log, a 20,000-entry status and a
// 10,000-line blame, written the way svn 1.14 writes them.
#include <benchmark/benchmark.h>

#include <string>

#include "svn/queries_flatten.hpp"
#include "svn/xml_reader.hpp"

namespace {

using namespace velmo::svn;

// Entries are written newest first, from `entries` down to 1, with authors cycling through seven
// names. Each attribute sits on its own indented line, and each message spans several lines with
// the escaped entities &lt;, &gt; and &amp;, which the reader must turn back into characters.
std::string log_document(int entries) {
  std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<log>\n";
  for (int i = entries; i > 0; --i) {
    doc += "<logentry\n   revision=\"" + std::to_string(i) + "\">\n<author>developer" + std::to_string(i % 7) +
           "</author>\n<date>2026-12-16T05:02:08.218304Z</date>\n<msg>Fix the release workflow for revision " +
           std::to_string(i) +
           "\n\n  * keep &lt;tags&gt; &amp; assets in sync\n  * update the readme</msg>\n</logentry>\n";
  }
  return doc + "</log>\n";
}

// Puts 50 files in each module folder, e.g. i = 120 gives "src/module2/file 120.php", a path with
// a space in it. Every entry holds a wc-status with a nested commit, all inside a single target.
std::string status_document(int entries) {
  std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<status>\n<target\n   path=\".\">\n";
  for (int i = 0; i < entries; ++i) {
    doc += "<entry\n   path=\"src/module" + std::to_string(i / 50) + "/file " + std::to_string(i) +
           ".php\">\n<wc-status\n   item=\"modified\"\n   revision=\"1234\"\n   props=\"none\">\n<commit\n   "
           "revision=\"1200\">\n<author>developer</author>\n<date>2026-12-16T05:02:08.218304Z</date>\n</commit>\n"
           "</wc-status>\n</entry>\n";
  }
  return doc + "</target>\n</status>\n";
}

std::string blame_document(int lines) {
  std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<blame>\n<target\n   path=\"largo.txt\">\n";
  for (int i = 1; i <= lines; ++i) {
    doc += "<entry\n   line-number=\"" + std::to_string(i) + "\">\n<commit\n   revision=\"" +
           std::to_string(1 + i % 40) + "\">\n<author>developer" + std::to_string(i % 7) +
           "</author>\n<date>2026-12-16T05:02:08.218304Z</date>\n"
           "</commit>\n</entry>\n";
  }
  return doc + "</target>\n</blame>\n";
}

// The text has the same number of newline-terminated lines as blame_document's entries, so the
// flatten step has one text line for each blame line.
std::string file_text(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += "l\xC3\xADnea " + std::to_string(i) + " del archivo largo\n";
  return text;
}

void BM_ReadLog10000(benchmark::State& state) {
  // The document is built once, so the timed loop measures parsing only.
  const std::string doc = log_document(10000);
  for (auto _ : state) {
    auto records = xml::parse_svn_xml<xml::LogXml>(doc);
    // SkipWithError marks the run as failed when parsing fails or the entry count is off, instead
    // of reporting a time for a broken read.
    if (!records || records->logentry.size() != 10000) state.SkipWithError("log not read");
    benchmark::DoNotOptimize(records);
  }
  // Throughput is iterations × document size, counted in input bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_ReadLog10000)->Unit(benchmark::kMillisecond);

void BM_ReadStatus20000(benchmark::State& state) {
  const std::string doc = status_document(20000);
  for (auto _ : state) {
    auto records = xml::parse_svn_xml<xml::StatusXml>(doc);
    // The status document has exactly one target, so its entries are counted at index 0; at()
    // throws if no target was read.
    if (!records || records->target.at(0).entry.size() != 20000) state.SkipWithError("status not read");
    benchmark::DoNotOptimize(records);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_ReadStatus20000)->Unit(benchmark::kMillisecond);

// The whole step of the status query after svn returned: reading and flattening.
void BM_ReadAndFlattenStatus20000(benchmark::State& state) {
  const std::string doc = status_document(20000);
  for (auto _ : state) {
    auto records = xml::parse_svn_xml<xml::StatusXml>(doc);
    // The parsed records are handed to flatten_status by move, so the timing covers parsing and
    // flattening together.
    auto items = flatten_status(std::move(*records));
    benchmark::DoNotOptimize(items);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_ReadAndFlattenStatus20000)->Unit(benchmark::kMillisecond);

// The blame query's step after both svn runs returned: reading and flattening beside the file's text.
void BM_ReadAndFlattenBlame10000(benchmark::State& state) {
  const std::string doc = blame_document(10000);
  const std::string text = file_text(10000);
  for (auto _ : state) {
    auto records = xml::parse_svn_xml<xml::BlameXml>(doc);
    auto lines = flatten_blame(std::move(*records), text);
    if (lines.size() != 10000) state.SkipWithError("blame not read");
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_ReadAndFlattenBlame10000)->Unit(benchmark::kMillisecond);

}  // namespace
