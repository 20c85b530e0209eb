// Installing a downloaded .msi package on Windows (see package_install.hpp).
#include <windows.h>

#include <cstdint>
#include <vector>

#include "common/text.hpp"
#include "os/fs_files.hpp"
#include "os/os_error.hpp"
#include "os/utf8_path.hpp"
#include "os/windows_quote.hpp"
#include "os/windows_wide.hpp"
#include "updater/package_install.hpp"

namespace velmo::updater {
namespace {

// Windows Installer's own success codes: done, and done but Windows must restart to finish (a
// file in use, the running velmo.exe among them, is replaced then). With /norestart the installer
// never restarts Windows itself; 1641 (it started a restart) is taken as the latter all the same.
constexpr uint32_t kInstallSuccess = 0;
constexpr uint32_t kInstallSuccessRebootRequired = 3010;
constexpr uint32_t kInstallSuccessRebootInitiated = 1641;

// Paths in messages and on the installer's command line as UTF-8 (path::string() would use the
// ANSI code page).
using os::utf8_from_path;

std::unexpected<std::string> write_failure(const std::filesystem::path& path, DWORD code) {
  return std::unexpected(
      common::format_template("No se pudo escribir {}: {}", {utf8_from_path(path), os::os_error_text(int(code))}));
}

// What an install of an earlier version left beside the executable: the old executable it had
// renamed aside.
std::filesystem::path aside_path(const std::filesystem::path& target) {
  std::filesystem::path aside = target;
  aside += ".old";
  return aside;
}

constexpr std::string_view kStagedPrefix = "velmo-update-";
constexpr std::string_view kStagedSuffix = ".msi";

std::expected<std::filesystem::path, std::string> temp_folder() {
  wchar_t temp[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  if (n == 0 || n > MAX_PATH)
    return std::unexpected(
        common::format_template("No se encontró la carpeta temporal: {}", {os::last_os_error_text()}));
  return std::filesystem::path(std::wstring(temp, n));
}

// Runs the installer and waits for its exit. It is a process of its own, outside every job of
// ours (and, where the system allows, outside any job this process is in), and not among the
// children that the application ends when it exits: whatever ends Velmo meanwhile, the install
// runs to its end, and it never depends on Velmo to leave a startable velmo.exe.
std::expected<uint32_t, std::string> run_installer(const std::string& program, const std::vector<std::string>& args) {
  auto line = os::windows_command_line(program, args);
  if (!line) return std::unexpected(line.error());
  auto wide_line = os::utf8_to_wide(*line);
  auto wide_program = os::utf8_to_wide(program);
  if (!wide_line || !wide_program) return std::unexpected(std::string("el nombre no es UTF-8 válido"));
  std::vector<wchar_t> writable(wide_line->begin(), wide_line->end());
  writable.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  bool started = false;
  for (DWORD flags : {DWORD(CREATE_BREAKAWAY_FROM_JOB), DWORD(0)}) {
    started = CreateProcessW(wide_program->c_str(), writable.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr,
                             &startup, &info) != 0;
    // A job that does not allow breaking away refuses the first form.
    if (started || GetLastError() != ERROR_ACCESS_DENIED) break;
  }
  if (!started) return std::unexpected(os::last_os_error_text());
  CloseHandle(info.hThread);
  DWORD code = 0;
  bool ended =
      WaitForSingleObject(info.hProcess, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(info.hProcess, &code);
  std::string failure = ended ? std::string() : os::last_os_error_text();
  CloseHandle(info.hProcess);
  if (!ended) return std::unexpected(failure);
  return uint32_t(code);
}

}  // namespace

std::expected<FileIdentity, std::string> file_identity(const std::filesystem::path& path) {
  // Attributes only, and every kind of sharing: the running executable is open, and an installer
  // may be about to replace it.
  HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::unexpected(os::last_os_error_text());
  BY_HANDLE_FILE_INFORMATION info{};
  const bool read = GetFileInformationByHandle(file, &info) != 0;
  const std::string failure = read ? std::string() : os::last_os_error_text();
  CloseHandle(file);
  if (!read) return std::unexpected(failure);
  auto join = [](DWORD high, DWORD low) { return (uint64_t(high) << 32) | low; };
  return FileIdentity{info.dwVolumeSerialNumber, join(info.nFileIndexHigh, info.nFileIndexLow),
                      join(info.nFileSizeHigh, info.nFileSizeLow),
                      join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime)};
}

std::expected<std::pair<std::string, std::vector<std::string>>, std::string> installer_command(
    const std::filesystem::path& package, std::string_view install_mode) {
  if (install_mode != "passive")
    return std::unexpected(
        common::format_template("El modo de instalación de Windows no es válido: {}", {install_mode}));
  wchar_t system[MAX_PATH];
  UINT n = GetSystemDirectoryW(system, MAX_PATH);
  if (n == 0 || n >= MAX_PATH)
    return std::unexpected(
        common::format_template("No se encontró la carpeta del sistema: {}", {os::last_os_error_text()}));
  std::string msiexec = os::wide_to_utf8(std::wstring_view(system, n)) + "\\msiexec.exe";
  return std::pair{msiexec, std::vector<std::string>{"/i", utf8_from_path(package), "/passive", "/norestart"}};
}

std::expected<StagedPackage, std::string> StagedPackage::create(const std::filesystem::path& target,
                                                                std::string_view windows_install_mode) {
  if (auto command = installer_command("x.msi", windows_install_mode); !command)
    return std::unexpected(command.error());
  auto temp = temp_folder();
  if (!temp) return std::unexpected(temp.error());
  const std::filesystem::path& folder = *temp;
  DWORD last_error = 0;
  // CREATE_NEW never opens a file someone else put there; a name taken is tried again.
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::filesystem::path path = folder / os::temporary_file_name(kStagedPrefix, kStagedSuffix);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file != INVALID_HANDLE_VALUE) return StagedPackage(target, path, file, std::string(windows_install_mode));
    last_error = GetLastError();
    if (last_error != ERROR_FILE_EXISTS && last_error != ERROR_ALREADY_EXISTS) break;
  }
  return std::unexpected(common::format_template("No se puede escribir en la carpeta temporal {}: {}",
                                                 {utf8_from_path(folder), os::os_error_text(int(last_error))}));
}

void StagedPackage::discard() {
  if (file_ != kNoFile) CloseHandle(file_);
  file_ = kNoFile;
  if (!path_.empty()) DeleteFileW(path_.c_str());
  path_.clear();
}

std::expected<void, std::string> StagedPackage::append(std::string_view bytes) {
  verified_ = false;
  while (!bytes.empty()) {
    DWORD chunk = DWORD(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file_, bytes.data(), chunk, &written, nullptr)) return write_failure(path_, GetLastError());
    bytes.remove_prefix(written);
  }
  return {};
}

std::expected<void, std::string> StagedPackage::verify(const PublicKey& key, const Signature& sig) {
  // From here on the file is only read: it is opened again for reading with others allowed to
  // read only, so nothing can change it between the check and the installer reading it.
  if (!FlushFileBuffers(file_)) return write_failure(path_, GetLastError());
  CloseHandle(file_);
  file_ =
      CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) {
    file_ = kNoFile;
    return std::unexpected(
        common::format_template("No se pudo leer {}: {}", {utf8_from_path(path_), os::last_os_error_text()}));
  }
  SignatureCheck check(key, sig);
  std::vector<char> buffer(1 << 16);
  while (true) {
    DWORD n = 0;
    if (!ReadFile(file_, buffer.data(), DWORD(buffer.size()), &n, nullptr))
      return std::unexpected(
          common::format_template("No se pudo leer {}: {}", {utf8_from_path(path_), os::last_os_error_text()}));
    if (n == 0) break;
    check.update(std::string_view(buffer.data(), n));
  }
  auto result = check.finish();
  if (!result) return result;
  verified_ = true;
  return {};
}

std::expected<InstallOutcome, std::string> StagedPackage::install() {
  if (!verified_) return std::unexpected(std::string("El paquete no se ha verificado."));
  auto command = installer_command(path_, mode_);
  if (!command) return std::unexpected(command.error());
  // The running executable stays where it is: Windows Installer replaces a file in use itself (at
  // the next Windows restart when it must), so velmo.exe is never missing, whatever happens to
  // Velmo or to the installer. The staged file stays open (readers only) while the installer
  // reads it.
  // The package installs where it was built to install, which need not be where this Velmo runs:
  // only a changed file at the running path is an update of this Velmo.
  const auto before = file_identity(target_);
  if (!before)
    return std::unexpected(common::format_template("No se pudo leer {}: {}. No se ha instalado nada.",
                                                   {utf8_from_path(target_), before.error()}));
  auto code = run_installer(command->first, command->second);
  if (!code) return std::unexpected(common::format_template("No se pudo iniciar el instalador: {}", {code.error()}));
  if (*code == kInstallSuccessRebootRequired || *code == kInstallSuccessRebootInitiated)
    return InstallOutcome::installed_after_windows_restart;
  if (*code != kInstallSuccess)
    return std::unexpected(common::format_template("El instalador terminó con el código {}.", {std::to_string(*code)}));
  const auto after = file_identity(target_);
  if (!after)
    return std::unexpected(
        common::format_template("El instalador no dejó la aplicación en {}.", {utf8_from_path(target_)}));
  if (*after == *before)
    return std::unexpected(
        common::format_template("El instalador terminó, pero Velmo no se actualizó en {}.", {utf8_from_path(target_)}));
  return InstallOutcome::installed;
}

// A staged file that an install still uses is open without delete sharing, so it stays; the rest
// are what an install left when Velmo ended before it could remove them.
void remove_update_leftovers(const std::filesystem::path& executable) {
  DeleteFileW(aside_path(executable).c_str());
  auto temp = temp_folder();
  if (!temp) return;
  WIN32_FIND_DATAW found;
  const std::wstring pattern = (*temp / (std::string(kStagedPrefix) + "*" + std::string(kStagedSuffix))).native();
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((*temp / found.cFileName).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace velmo::updater
