#pragma once
// Installing a downloaded package on Linux: the package is the new executable. It is written to a
// private temporary file in the executable's own folder (so the final rename is atomic), checked
// against its signature as it lies on disk, and only then made executable and renamed over the
// running executable. Until that rename nothing of it can run; on any failure it is removed.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/updater/minisign.hpp"

namespace velmo::updater {

class StagedPackage {
 public:
  // Fails cleanly when the executable's folder cannot be written.
  static std::expected<StagedPackage, std::string> create(const std::filesystem::path& target);

  StagedPackage(StagedPackage&& other) noexcept;
  StagedPackage& operator=(StagedPackage&&) = delete;
  ~StagedPackage();

  std::expected<void, std::string> append(std::string_view bytes);
  // Reads the staged file back from the start and checks it.
  std::expected<void, std::string> verify(const PublicKey& key, const Signature& sig);
  // Gives the staged file the target's permissions (always executable by its owner) and renames
  // it over the target.
  std::expected<void, std::string> commit();

  const std::filesystem::path& path() const { return path_; }

 private:
  StagedPackage(std::filesystem::path target, std::filesystem::path path, int fd)
      : target_(std::move(target)), path_(std::move(path)), fd_(fd) {}
  void discard();

  std::filesystem::path target_;
  std::filesystem::path path_;
  int fd_ = -1;
  bool verified_ = false;
};

}  // namespace velmo::updater
