/*
 * Parses minisign public keys and signatures and checks a file's bytes against them with
 * libsodium. Both parsers first pass the input through unwrap_file_text, so a whole file, that
 * file in base64, or (for the key) a bare key line all reach the same line-based reader. A
 * SignatureCheck is built from a parsed key and signature, fed the file's bytes through update in
 * order, and then finish checks the key id, the file signature and the global signature over the
 * trusted comment. verify_bytes does all three steps for bytes already in memory.
 */
#include "updater/minisign.hpp"

#include <cstring>
#include <vector>

#include <sodium.h>

#include "common/base64.hpp"
#include "common/text.hpp"

namespace velmo::updater {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

std::string_view trim_line_end(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  return line;
}

// Lines without their line ends only: the trusted comment is signed as written, trailing blanks
// included.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(start, nl - start);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = nl + 1;
  }
  return lines;
}

// The configuration and the manifest carry whole files in base64; a file's own text starts with
// its untrusted comment. That base64 may come as `base64` writes it: wrapped at 76 columns and
// ending in a line break.
std::string unwrap_file_text(std::string_view text) {
  // The text is kept as is when it already starts with the untrusted comment. Otherwise it is
  // decoded as base64 with line breaks skipped, and the result is used only if it starts with the
  // untrusted comment.
  std::string_view trimmed = common::trim_white_space(text);
  if (trimmed.starts_with(kUntrusted)) return std::string(trimmed);
  // Text that is neither, such as a bare key line, is returned trimmed for the caller to judge.
  if (auto decoded = common::decode_base64(trimmed, "\r\n"))
    if (decoded->starts_with(kUntrusted)) return std::move(*decoded);
  return std::string(trimmed);
}

bool sodium_ready() {
  // Initialised once per process; sodium_init returns 1 when already initialised, so any result of
  // 0 or more counts as ready.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// "La firma del paquete usa la forma antigua de minisign, que solo se admite para paquetes de
// hasta 4 MiB."
std::string legacy_too_large_text() {
  // With kLegacyMaxBytes equal to 4 << 20, the shift by 20 gives 4, so the text says 4 MiB.
  return "La firma del paquete usa la forma antigua de minisign, que solo se admite para paquetes de hasta " +
         std::to_string(kLegacyMaxBytes >> 20) + " MiB.";
}

}  // namespace

std::expected<PublicKey, std::string> parse_public_key(std::string_view text) {
  const std::string bad = "La clave pública de actualizaciones no es válida.";
  std::string file = unwrap_file_text(text);
  auto lines = split_lines(file);
  std::string_view key_line;
  // Three shapes are accepted: a file whose first line is the untrusted comment and whose second
  // line is the key, or a single line holding the key. A comment line with no key line, or several
  // lines without the comment, are rejected.
  if (!lines.empty() && lines[0].starts_with(kUntrusted)) {
    if (lines.size() < 2) return std::unexpected(bad);
    key_line = lines[1];
  } else if (lines.size() == 1) {
    key_line = lines[0];
  } else {
    return std::unexpected(bad);
  }
  auto bytes = common::decode_base64(trim_line_end(key_line));
  // The 42 bytes are laid out as the two algorithm bytes, 8 key id bytes and 32 key bytes, as the
  // copies below take them.
  if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') return std::unexpected(bad);
  PublicKey key;
  std::memcpy(key.key_id.data(), bytes->data() + 2, 8);
  std::memcpy(key.key.data(), bytes->data() + 10, 32);
  return key;
}

std::expected<Signature, std::string> parse_signature(std::string_view text) {
  const std::string not_minisign = "La firma del paquete no tiene el formato de minisign.";
  const std::string not_base64 = "La firma del paquete no está en base64 válido.";
  std::string file = unwrap_file_text(text);
  auto lines = split_lines(file);
  // At least four lines are needed: untrusted comment, signature, trusted comment, global
  // signature; further lines are ignored.
  if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
    return std::unexpected(not_minisign);
  auto sig_bytes = common::decode_base64(trim_line_end(lines[1]));
  auto global_bytes = common::decode_base64(trim_line_end(lines[3]));
  if (!sig_bytes || !global_bytes) return std::unexpected(not_base64);
  // 74 bytes is the two algorithm bytes, the 8 key id bytes and the 64 signature bytes.
  if (sig_bytes->size() != 74 || global_bytes->size() != 64) return std::unexpected(not_minisign);
  Signature sig;
  const char* raw = sig_bytes->data();
  if (raw[0] == 'E' && raw[1] == 'D') {
    sig.prehashed = true;
  } else if (raw[0] == 'E' && raw[1] == 'd') {
    sig.prehashed = false;
  } else {
    return std::unexpected(std::string("La firma del paquete usa un algoritmo no soportado."));
  }
  std::memcpy(sig.key_id.data(), raw + 2, 8);
  std::memcpy(sig.signature.data(), raw + 10, 64);
  sig.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  std::memcpy(sig.global_signature.data(), global_bytes->data(), 64);
  return sig;
}

struct SignatureCheck::State {
  crypto_generichash_state hash;  // prehashed form
  std::string data;               // legacy form: the whole file, up to kLegacyMaxBytes
  bool too_large = false;
};

SignatureCheck::SignatureCheck(const PublicKey& key, const Signature& sig)
    : key_(key), sig_(sig), state_(std::make_unique<State>()) {
  sodium_ready();
  // Only the prehashed form hashes as it goes; the legacy form collects the bytes in update
  // instead.
  if (sig_.prehashed) crypto_generichash_init(&state_->hash, nullptr, 0, crypto_generichash_BYTES_MAX);
}

SignatureCheck::~SignatureCheck() = default;

void SignatureCheck::update(std::string_view bytes) {
  if (sig_.prehashed)
    crypto_generichash_update(&state_->hash, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  else if (state_->too_large || state_->data.size() + bytes.size() > kLegacyMaxBytes)
    state_->too_large = true;
  else
    state_->data.append(bytes);
}

// Checks run from cheapest to costliest, so a package signed with another key reports that, not a
// bad signature.
std::expected<void, std::string> SignatureCheck::finish() {
  if (!sodium_ready()) return std::unexpected(std::string("No se pudo iniciar libsodium."));
  if (sig_.key_id != key_.key_id) return std::unexpected(std::string("El paquete está firmado con otra clave."));
  if (state_->too_large) return std::unexpected(legacy_too_large_text());
  int ok;
  if (sig_.prehashed) {
    unsigned char digest[crypto_generichash_BYTES_MAX];
    crypto_generichash_final(&state_->hash, digest, sizeof digest);
    ok = crypto_sign_verify_detached(sig_.signature.data(), digest, sizeof digest, key_.key.data());
  } else {
    ok = crypto_sign_verify_detached(sig_.signature.data(), reinterpret_cast<const unsigned char*>(state_->data.data()),
                                     state_->data.size(), key_.key.data());
  }
  if (ok != 0) return std::unexpected(std::string("La firma del paquete no es válida."));
  // The trusted comment is bound to this very signature.
  std::string global(reinterpret_cast<const char*>(sig_.signature.data()), sig_.signature.size());
  // The global signature covers the 64 signature bytes followed by the trusted comment text
  // exactly as read.
  global += sig_.trusted_comment;
  if (crypto_sign_verify_detached(sig_.global_signature.data(), reinterpret_cast<const unsigned char*>(global.data()),
                                  global.size(), key_.key.data()) != 0)
    return std::unexpected(std::string("La firma del comentario de confianza no es válida."));
  return {};
}

// One-shot form for bytes already in memory.
std::expected<void, std::string> verify_bytes(const PublicKey& key, const Signature& sig, std::string_view bytes) {
  SignatureCheck check(key, sig);
  check.update(bytes);
  return check.finish();
}

}  // namespace velmo::updater
