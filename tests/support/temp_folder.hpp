#pragma once
// A fresh folder under the system's temp folder, removed with everything in it at the end of scope.
#include <filesystem>
#include <string>
#include <string_view>

namespace velmo::test {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Writes the bytes to the file (creating its folders), replacing what was there.
void write_file(const std::filesystem::path& file, std::string_view bytes);
// The file's bytes; throws when it cannot be read.
std::string read_file_bytes(const std::filesystem::path& file);

}  // namespace velmo::test
