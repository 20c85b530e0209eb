// Installing a downloaded .msi package on Windows (see package_install.hpp).
#include <windows.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/os_error.hpp"
#include "platform/process.hpp"
#include "platform/text.hpp"
#include "platform/updater/package_install.hpp"
#include "platform/utf8_path.hpp"
#include "platform/windows_wide.hpp"

namespace velmo::updater {
namespace {

// Windows Installer's own success codes: done, and done but a reboot is due (the renamed old
// executable, among others, goes away then).
constexpr uint32_t kInstallSuccess = 0;
constexpr uint32_t kInstallSuccessRebootRequired = 3010;
constexpr uint32_t kInstallSuccessRebootInitiated = 1641;

// Paths in messages and on the installer's command line as UTF-8 (path::string() would use the
// ANSI code page).
using platform::utf8_from_path;

std::unexpected<std::string> write_failure(const std::filesystem::path& path, DWORD code) {
  return std::unexpected(format_template("No se pudo escribir {}: {}", {utf8_from_path(path), os_error_text(int(code))}));
}

// The old executable while the installer runs; removed on the next start of the new one
// (remove_replaced_executable) or by the reboot Windows Installer may ask for.
std::filesystem::path aside_path(const std::filesystem::path& target) {
  std::filesystem::path aside = target;
  aside += ".old";
  return aside;
}

bool move_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace

std::expected<std::filesystem::path, std::string> running_executable() {
  std::vector<wchar_t> buffer(MAX_PATH);
  while (true) {
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
    if (n == 0)
      return std::unexpected(format_template("No se pudo saber dónde está la aplicación: {}", {last_os_error_text()}));
    if (n < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), n));
    buffer.resize(buffer.size() * 2);
  }
}

std::expected<std::pair<std::string, std::vector<std::string>>, std::string> installer_command(
    const std::filesystem::path& package, std::string_view install_mode) {
  if (install_mode != "passive")
    return std::unexpected(format_template("El modo de instalación de Windows no es válido: {}", {install_mode}));
  wchar_t system[MAX_PATH];
  UINT n = GetSystemDirectoryW(system, MAX_PATH);
  if (n == 0 || n >= MAX_PATH)
    return std::unexpected(format_template("No se encontró la carpeta del sistema: {}", {last_os_error_text()}));
  std::string msiexec = platform::wide_to_utf8(std::wstring_view(system, n)) + "\\msiexec.exe";
  return std::pair{msiexec, std::vector<std::string>{"/i", utf8_from_path(package), "/passive"}};
}

std::expected<StagedPackage, std::string> StagedPackage::create(const std::filesystem::path& target,
                                                                std::string_view windows_install_mode) {
  if (auto command = installer_command("x.msi", windows_install_mode); !command)
    return std::unexpected(command.error());
  wchar_t temp[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  if (n == 0 || n > MAX_PATH)
    return std::unexpected(format_template("No se encontró la carpeta temporal: {}", {last_os_error_text()}));
  std::filesystem::path folder(std::wstring(temp, n));
  std::random_device random;
  DWORD last_error = 0;
  // CREATE_NEW never opens a file someone else put there; a name taken is tried again.
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::filesystem::path path = folder / ("velmo-update-" + std::to_string(random()) + ".msi");
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file != INVALID_HANDLE_VALUE) return StagedPackage(target, path, file, std::string(windows_install_mode));
    last_error = GetLastError();
    if (last_error != ERROR_FILE_EXISTS && last_error != ERROR_ALREADY_EXISTS) break;
  }
  return std::unexpected(format_template("No se puede escribir en la carpeta temporal {}: {}",
                                         {utf8_from_path(folder), os_error_text(int(last_error))}));
}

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
  file_ = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                      nullptr);
  if (file_ == INVALID_HANDLE_VALUE) {
    file_ = kNoFile;
    return std::unexpected(format_template("No se pudo leer {}: {}", {utf8_from_path(path_), last_os_error_text()}));
  }
  SignatureCheck check(key, sig);
  std::vector<char> buffer(1 << 16);
  while (true) {
    DWORD n = 0;
    if (!ReadFile(file_, buffer.data(), DWORD(buffer.size()), &n, nullptr))
      return std::unexpected(format_template("No se pudo leer {}: {}", {utf8_from_path(path_), last_os_error_text()}));
    if (n == 0) break;
    check.update(std::string_view(buffer.data(), n));
  }
  auto result = check.finish();
  if (!result) return result;
  verified_ = true;
  return {};
}

std::expected<void, std::string> StagedPackage::commit() {
  if (!verified_) return std::unexpected(std::string("El paquete no se ha verificado."));
  auto command = installer_command(path_, mode_);
  if (!command) return std::unexpected(command.error());
  std::filesystem::path aside = aside_path(target_);
  bool moved = move_file(target_, aside);
  if (!moved && GetLastError() != ERROR_FILE_NOT_FOUND)
    return std::unexpected(
        format_template("No se pudo apartar {} para instalar: {}", {utf8_from_path(target_), last_os_error_text()}));
  // Put the old executable back unless the installer left one in its place.
  auto restore = [&] {
    if (moved && GetFileAttributesW(target_.c_str()) == INVALID_FILE_ATTRIBUTES) move_file(aside, target_);
  };
  // The file stays open (readers only) while the installer reads it. Its output is not read, and
  // the programs it starts (the desktop process under Wine, an installed program it launches) may
  // outlive it: only its own exit is waited for.
  platform::ChildSpec installer{command->first, command->second, {}, std::nullopt, std::nullopt};
  installer.discard_output = true;
  auto ran = platform::output_with_timeout(installer, std::nullopt);
  if (!ran) {
    restore();
    return std::unexpected(format_template("No se pudo iniciar el instalador: {}", {ran.error().text}));
  }
  uint32_t code = ran->exit_code;
  if (code != kInstallSuccess && code != kInstallSuccessRebootRequired && code != kInstallSuccessRebootInitiated) {
    restore();
    return std::unexpected(format_template("El instalador terminó con el código {}.", {std::to_string(code)}));
  }
  if (GetFileAttributesW(target_.c_str()) == INVALID_FILE_ATTRIBUTES) {
    restore();
    return std::unexpected(format_template("El instalador no dejó la aplicación en {}.", {utf8_from_path(target_)}));
  }
  return {};
}

void remove_replaced_executable(const std::filesystem::path& executable) {
  DeleteFileW(aside_path(executable).c_str());
}

}  // namespace velmo::updater
