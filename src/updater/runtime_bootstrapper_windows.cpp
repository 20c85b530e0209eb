// The WebView2 bootstrapper: download, check, run (see runtime_bootstrapper.hpp).
#include "updater/runtime_bootstrapper.hpp"

#include <windows.h>

#include <vector>

#include "common/text.hpp"
#include "os/fs_files.hpp"
#include "os/os_error.hpp"
#include "os/utf8_path.hpp"
#include "updater/minisign.hpp"

namespace velmo::updater {
namespace {

using os::utf8_from_path;

// The downloaded file: written, then only read while it is checked and run; removed at the end.
class StagedBootstrapper {
 public:
  // The handle is closed before the delete, because the write and read handles share nothing, so
  // an open handle would keep the file from being removed. An empty path means create() never
  // succeeded, and then nothing is deleted.
  ~StagedBootstrapper() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    if (!path_.empty()) DeleteFileW(path_.c_str());
  }

  std::expected<void, std::string> create() {
    wchar_t temp[MAX_PATH + 1];
    // GetTempPathW returns the length without the terminator, or the needed size when the buffer
    // is too small. So 0 means failure and anything above MAX_PATH means the folder did not fit.
    DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    if (n == 0 || n > MAX_PATH)
      return std::unexpected(
          common::format_template("no se encontró la carpeta temporal: {}", {os::last_os_error_text()}));
    // CREATE_NEW never opens an existing file, so a name clash only moves on to a fresh random
    // name. Up to 16 names are tried, and any other error stops at once.
    for (int attempt = 0; attempt < 16; ++attempt) {
      std::filesystem::path path =
          std::filesystem::path(std::wstring(temp, n)) / os::temporary_file_name("velmo-webview2-setup-", ".exe");
      // Share mode 0 keeps every other opener out while the download is written.
      file_ = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
      if (file_ != INVALID_HANDLE_VALUE) {
        path_ = path;
        return {};
      }
      if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    return std::unexpected(
        common::format_template("no se pudo crear el archivo temporal: {}", {os::last_os_error_text()}));
  }

  bool append(std::string_view bytes) {
    while (!bytes.empty()) {
      DWORD written = 0;
      // One WriteFile call takes a DWORD length, so each call is capped at 1 GiB. The loop goes on
      // with whatever part was not written.
      if (!WriteFile(file_, bytes.data(), DWORD(std::min<size_t>(bytes.size(), 1u << 30)), &written, nullptr))
        return false;
      bytes.remove_prefix(written);
    }
    return true;
  }

  // Opened again for reading, others allowed to read only: what is checked is what runs.
  std::expected<void, std::string> verify(const PublicKey& key, const Signature& sig) {
    // The data is flushed before the write handle closes, so the reopened read handle sees all of
    // it.
    if (!FlushFileBuffers(file_)) return std::unexpected(os::last_os_error_text());
    CloseHandle(file_);
    file_ = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
    if (file_ == INVALID_HANDLE_VALUE) return std::unexpected(os::last_os_error_text());
    // The check is fed in 64 KiB pieces, so the installer is never held whole in memory. The
    // caller requires a prehashed signature for this streaming check.
    SignatureCheck check(key, sig);
    std::vector<char> buffer(1 << 16);
    while (true) {
      DWORD n = 0;
      if (!ReadFile(file_, buffer.data(), DWORD(buffer.size()), &n, nullptr))
        return std::unexpected(os::last_os_error_text());
      // A successful read of zero bytes marks the end of the file.
      if (n == 0) break;
      check.update(std::string_view(buffer.data(), n));
    }
    return check.finish();
  }

  const std::filesystem::path& path() const { return path_; }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::filesystem::path path_;
};

std::expected<DWORD, std::string> run_silently(const std::filesystem::path& program, std::chrono::minutes limit) {
  // The program path is quoted so that a temp folder with spaces stays one argument.
  // CreateProcessW may write into the command-line buffer, so a mutable copy is passed.
  std::wstring line = L"\"" + program.native() + L"\" /silent /install";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return std::unexpected(os::last_os_error_text());
  // Only the process handle is needed to wait and read the exit code.
  CloseHandle(info.hThread);
  // The limit is converted to milliseconds: the default 15 minutes waits 900000 ms.
  const DWORD waited = WaitForSingleObject(info.hProcess, DWORD(std::chrono::milliseconds(limit).count()));
  DWORD code = 0;
  // The exit code is read only when the process really ended. A timeout or a failed wait leaves
  // `ended` false.
  const bool ended = waited == WAIT_OBJECT_0 && GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hProcess);
  // A timeout is reported apart from other wait failures, naming the limit, for example "no
  // terminó en 15 minutos".
  if (waited == WAIT_TIMEOUT)
    return std::unexpected(common::format_template("no terminó en {} minutos", {std::to_string(limit.count())}));
  if (!ended) return std::unexpected(os::last_os_error_text());
  return code;
}

}  // namespace

std::expected<void, std::string> install_webview_runtime(const BootstrapperSettings& settings) {
  // Every error reads "step (url): why", so the message always names the bootstrapper URL.
  auto failed = [&](std::string_view step, std::string_view why) {
    return std::unexpected(common::format_template("{} ({}): {}", {step, settings.url, why}));
  };
  auto key = parse_public_key(settings.pubkey);
  if (!key) return failed("la clave de las actualizaciones no es válida", key.error());
  // The signature file uses the same timeouts, but it may not exceed 4096 bytes.
  HttpsLimits signature_limits = settings.limits;
  signature_limits.max_bytes = 4096;
  auto signature_text = https_get(settings.url + ".minisig", settings.https, signature_limits);
  if (!signature_text)
    return failed("no se pudo descargar la firma del instalador de WebView2", signature_text.error());
  auto signature = parse_signature(signature_text->body);
  if (!signature) return failed("la firma del instalador de WebView2 no es válida", signature.error());
  // Only a prehashed signature can be checked while the file is streamed in pieces by verify().
  if (!signature->prehashed) return failed("la firma del instalador de WebView2 no es válida", "no es prehashed");

  StagedBootstrapper staged;
  if (auto made = staged.create(); !made) return failed("no se pudo descargar el instalador de WebView2", made.error());
  // The write callback stores its result here and returns it, so a failed write stops the
  // download.
  bool written = true;
  auto downloaded = https_download(
      settings.url, settings.https, settings.limits, [](std::optional<uint64_t>) {},
      [&](std::string_view chunk) { return written = staged.append(chunk); });
  // A write failure is checked first, because it also makes the download fail, and this way the
  // message names saving rather than downloading.
  if (!written) return failed("no se pudo guardar el instalador de WebView2", os::last_os_error_text());
  if (!downloaded) return failed("no se pudo descargar el instalador de WebView2", downloaded.error());
  if (auto verified = staged.verify(*key, *signature); !verified)
    return failed("el instalador de WebView2 descargado no está firmado con la clave de Velmo; no se ha ejecutado",
                  verified.error());
  // The trusted comment is compared only after the content verified, so a file signed for another
  // purpose with the same key is still refused.
  if (signature->trusted_comment != kBootstrapperComment)
    return failed("el archivo descargado no es el instalador de WebView2; no se ha ejecutado",
                  "firmado como \"" + signature->trusted_comment + "\"");
  auto code = run_silently(staged.path(), settings.max_run);
  if (!code) return failed("no se pudo ejecutar el instalador de WebView2", code.error());
  // A nonzero exit code counts as failure, and the code is put in the message.
  if (*code != 0)
    return failed("el instalador de WebView2 no terminó bien",
                  common::format_template("código {}", {std::to_string(*code)}));
  return {};
}

}  // namespace velmo::updater
