#pragma once
// minisign public keys and signatures, checked with libsodium: the prehashed form "ED"
// (Ed25519 over the BLAKE2b-512 of the file, minisign's default) and the legacy form "Ed"
// (Ed25519 over the file itself). The key id must match, and the global signature over the
// signature and its trusted comment must verify too. The legacy form needs the whole file in
// memory, so it is accepted only for files of up to kLegacyMaxBytes.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace velmo::updater {

inline constexpr uint64_t kLegacyMaxBytes = uint64_t(4) << 20;

struct PublicKey {
  std::array<uint8_t, 8> key_id{};
  std::array<uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = true;  // "ED"; false for the legacy "Ed"
  std::array<uint8_t, 8> key_id{};
  std::array<uint8_t, 64> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<uint8_t, 64> global_signature{};
};

// Accepts the public key file's text, that text in base64 (the form the configuration carries;
// line breaks inside it and white space around it are skipped), or the key line alone.
std::expected<PublicKey, std::string> parse_public_key(std::string_view text);

// Accepts the signature file's text or that text in base64 (read as for the key).
std::expected<Signature, std::string> parse_signature(std::string_view text);

// Streaming check of a file's contents: feed every byte in order, then finish.
class SignatureCheck {
 public:
  SignatureCheck(const PublicKey& key, const Signature& sig);
  ~SignatureCheck();
  SignatureCheck(const SignatureCheck&) = delete;
  SignatureCheck& operator=(const SignatureCheck&) = delete;

  void update(std::string_view bytes);
  std::expected<void, std::string> finish();

 private:
  PublicKey key_;
  Signature sig_;
  struct State;
  std::unique_ptr<State> state_;
};

std::expected<void, std::string> verify_bytes(const PublicKey& key, const Signature& sig, std::string_view bytes);

}  // namespace velmo::updater
