#pragma once
// Installing a downloaded package. The package is written to a private temporary file, checked
// against its signature as it lies on disk, and only then installed; until then nothing of it can
// run, and on any failure it is removed.
// - Linux (package_install_posix.cpp): the package is the new executable. The temporary file lies
//   in the executable's own folder (so the final rename is atomic); installing gives it the
//   executable's permissions and renames it over the running executable.
// - Windows (package_install_windows.cpp): the package is an .msi installer. The temporary file
//   lies in the user's temp folder and is held open against writers from the check on; installing
//   runs `msiexec /i <file> /passive /norestart` as a process of its own and waits for it. The
//   running executable is left where it is: Windows Installer replaces it in use, at once or at
//   the next Windows restart (which it then reports). So there is always a startable velmo.exe,
//   whatever ends Velmo or the installer meanwhile. The installed executable is the one at the
//   running executable's path, which the restart then starts: an installer that ends with success
//   counts as an update only when the file at that path is no longer the one that ran (a package
//   may install into another folder than the one Velmo was started from).
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "updater/minisign.hpp"

namespace velmo::updater {

// Removes what earlier installs left (on Windows the old executable that earlier versions renamed
// aside, and staged velmo-update-*.msi files no install holds open any more; nothing on Linux).
// Called once at start-up.
void remove_update_leftovers(const std::filesystem::path& executable);

enum class InstallOutcome {
  installed,
  // Windows Installer put the new files in place for the next Windows restart (exit code 3010).
  installed_after_windows_restart,
};

class StagedPackage {
 public:
  // `target` is the executable the install replaces; `windows_install_mode` is the configured
  // installer mode (only "passive" is known; unused on Linux). Fails cleanly, before anything is
  // downloaded, when the temporary file cannot be made or the mode is unknown.
  static std::expected<StagedPackage, std::string> create(const std::filesystem::path& target,
                                                          std::string_view windows_install_mode);

  StagedPackage(StagedPackage&& other) noexcept;
  StagedPackage& operator=(StagedPackage&&) = delete;
  ~StagedPackage();

  std::expected<void, std::string> append(std::string_view bytes);
  // Reads the staged file back from the start and checks it.
  std::expected<void, std::string> verify(const PublicKey& key, const Signature& sig);
  // Installs the verified package (see above).
  std::expected<InstallOutcome, std::string> install();

  const std::filesystem::path& path() const { return path_; }

 private:
#ifdef _WIN32
  using FileHandle = void*;
  static constexpr FileHandle kNoFile = nullptr;
#else
  using FileHandle = int;
  static constexpr FileHandle kNoFile = -1;
#endif
  StagedPackage(std::filesystem::path target, std::filesystem::path path, FileHandle file, std::string mode)
      : target_(std::move(target)), path_(std::move(path)), file_(file), mode_(std::move(mode)) {}
  void discard();

  std::filesystem::path target_;
  std::filesystem::path path_;
  FileHandle file_ = kNoFile;
  std::string mode_;
  bool verified_ = false;
};

#ifdef _WIN32
// What tells one file at a path from another that replaced it: its volume and file id, its size
// and its last write time.
struct FileIdentity {
  uint32_t volume = 0;
  uint64_t index = 0;
  uint64_t size = 0;
  uint64_t write_time = 0;
  bool operator==(const FileIdentity&) const = default;
};
std::expected<FileIdentity, std::string> file_identity(const std::filesystem::path& path);

// The installer's command line for a package file in the given mode: msiexec.exe from the system
// folder, "/i", the file, the mode's switch ("passive" gives "/passive") and "/norestart" (an
// unattended install must never restart Windows under the user's work).
std::expected<std::pair<std::string, std::vector<std::string>>, std::string> installer_command(
    const std::filesystem::path& package, std::string_view install_mode);
#endif

}  // namespace velmo::updater
