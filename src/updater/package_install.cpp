// What staging a package does alike on every platform; the file operations themselves are in
// package_install_posix.cpp and package_install_windows.cpp.
#include "updater/package_install.hpp"

namespace velmo::updater {

StagedPackage::StagedPackage(StagedPackage&& other) noexcept
    : target_(std::move(other.target_)),
      path_(std::move(other.path_)),
      file_(other.file_),
      mode_(std::move(other.mode_)),
      verified_(other.verified_) {
  other.file_ = kNoFile;
  other.path_.clear();
}

StagedPackage::~StagedPackage() { discard(); }

}  // namespace velmo::updater
