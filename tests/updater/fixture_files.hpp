#pragma once
// The updater tests' files and settings: a file's bytes, a fixture of tests/updater/fixtures, the
// settings a test starts from, a folder's entries (the app folder after an install).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "updater/updater.hpp"

namespace velmo::updater_test {

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline std::string fixture(const std::string& name) {
  return read_file(std::filesystem::path(VELMO_UPDATER_FIXTURES) / name);
}

// Settings both platforms' tests start from: one endpoint, the fixtures' key, running 0.5.4 from
// the given executable.
inline updater::UpdaterSettings test_settings(const std::string& endpoint, const std::filesystem::path& executable) {
  updater::UpdaterSettings s;
  s.endpoints = {endpoint};
  s.pubkey = fixture("test.pub");
  s.current_version = "0.5.4";
  s.executable = executable;
  return s;
}

inline std::vector<std::string> folder_entries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace velmo::updater_test
