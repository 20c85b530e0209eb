/*
 * Tests the minisign parser and verifier against fixture files and against keys made in memory.
 * parse_public_key reads a key as a whole .pub file, as its bare key line, or as the base64 of the
 * file. parse_signature reads a .minisig file or its base64, wrapped or padded with white space.
 * verify_bytes checks a package in one call, and SignatureCheck does the same through update calls
 * followed by finish. MemoryKey lets tests build signature files by hand, with the global
 * signature made over the package signature followed by the trusted comment. Each failure is
 * checked by its exact Spanish message.
 */
#include "updater/minisign.hpp"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <sodium.h>

using namespace velmo::updater;

namespace {

// Reads a fixture as raw bytes. It uses EXPECT rather than ASSERT because the function returns a
// value, so a missing fixture is reported by name and yields an empty string, which the caller's
// own checks then fail on.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(VELMO_UPDATER_FIXTURES) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string base64(const std::string& bytes) {
  // sodium_base64_ENCODED_LEN counts a terminating NUL, so the buffer is one byte longer than the
  // text. The original variant pads with '=' and never inserts line breaks.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

// A key pair made in memory for one test alone and dropped with it.
class MemoryKey {
 public:
  // The sodium_init result is kept for ready() instead of failing here, since a constructor cannot
  // ASSERT. The key text is the base64 of the "Ed" tag, key_id and the raw public key, which is
  // the bare key-line form that parse_public_key also reads.
  MemoryKey() {
    ready_ = sodium_init() >= 0;
    crypto_sign_keypair(pk_, sk_);
    key_ = parse_public_key(base64("Ed" + key_id + std::string(reinterpret_cast<char*>(pk_), sizeof pk_)));
  }
  // Wipes the secret key so it does not stay in memory after the test.
  ~MemoryKey() { sodium_memzero(sk_, sizeof sk_); }
  // Copying is deleted so the secret key lives in one object.
  MemoryKey(const MemoryKey&) = delete;
  MemoryKey& operator=(const MemoryKey&) = delete;

  // Tests ASSERT this before calling key(), because key() dereferences key_ without checking it.
  bool ready() const { return ready_ && key_.has_value(); }
  const PublicKey& key() const { return *key_; }
  // Produces a detached signature of crypto_sign_BYTES raw bytes, which callers base64 and place
  // in a signature file.
  std::string sign(std::string_view message) const {
    unsigned char out[crypto_sign_BYTES];
    crypto_sign_detached(out, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(), sk_);
    return std::string(reinterpret_cast<char*>(out), sizeof out);
  }

  // Written into both the public key and every hand-built signature so that their key ids match.
  const std::string key_id = "\x01\x02\x03\x04\x05\x06\x07\x08";

 private:
  bool ready_ = false;
  unsigned char pk_[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk_[crypto_sign_SECRETKEYBYTES];
  // Holds the parse result of the constructor's key text; an error here leaves ready() false.
  std::expected<PublicKey, std::string> key_;
};

// All three forms must give the same key bytes and key id as the whole file.
TEST(Minisign, ReadsThePublicKeyInEachForm) {
  std::string file = fixture("test.pub");
  // The key line is the file's second line, the one after the untrusted comment.
  std::string key_line = file.substr(file.find('\n') + 1);
  key_line = key_line.substr(0, key_line.find('\n'));
  // The base64 of the whole file is the form a configuration carries; for this fixture the test
  // expects 152 characters.
  std::string configured = base64(file);
  EXPECT_EQ(configured.size(), 152u);
  auto from_file = parse_public_key(file);
  ASSERT_TRUE(from_file.has_value());
  for (const std::string& text : {configured, key_line}) {
    auto key = parse_public_key(text);
    ASSERT_TRUE(key.has_value()) << text;
    EXPECT_EQ(key->key, from_file->key);
    EXPECT_EQ(key->key_id, from_file->key_id);
  }
}

// `base64` wraps at 76 columns and ends with a line break; a configuration or manifest may carry
// the text so, with white space around it.
std::string wrapped(const std::string& text, const std::string& line_end) {
  std::string out;
  for (size_t i = 0; i < text.size(); i += 76) out += text.substr(i, 76) + line_end;
  return out;
}

TEST(Minisign, ReadsBase64AsTheBase64ToolWritesIt) {
  auto key = parse_public_key(fixture("test.pub"));
  ASSERT_TRUE(key.has_value());
  const std::string key_text = base64(fixture("test.pub"));
  const std::string sig_text = base64(fixture("package.bin.minisig"));
  // Each form has a trailing LF or CRLF, or is wrapped at 76 columns with either line end, or is
  // wrapped and surrounded by blanks, tabs and line breaks.
  auto forms = [](const std::string& t) {
    return std::vector<std::string>{t + "\n", t + "\r\n", wrapped(t, "\n"), wrapped(t, "\r\n"),
                                    " \n\t" + wrapped(t, "\n") + " \n"};
  };
  for (const std::string& text : forms(key_text)) {
    auto read_key = parse_public_key(text);
    ASSERT_TRUE(read_key.has_value()) << text;
    EXPECT_EQ(read_key->key, key->key);
  }
  for (const std::string& text : forms(sig_text)) {
    auto sig = parse_signature(text);
    ASSERT_TRUE(sig.has_value()) << text;
    // Parsing alone is not enough: each signature read from a form must still verify package.bin.
    EXPECT_TRUE(verify_bytes(*key, *sig, fixture("package.bin")).has_value()) << text;
  }
  // A break inside a line of the signature file itself is still a broken signature.
  std::string file = fixture("package.bin.minisig");
  // Inserts a line break 20 characters after the start of the signature line, inside its base64.
  // Line breaks are tolerated in the outer base64, not within the file's own lines.
  file.insert(file.find("\nRUQ") + 20, "\n");
  EXPECT_FALSE(parse_signature(file).has_value());
}

TEST(Minisign, RefusesABrokenPublicKey) {
  std::string file = fixture("test.pub");
  // The cases are empty text, a bare tag, the file cut at 60 characters, base64 of bytes that are
  // not a key, and a key line ending in '!', which is outside the base64 alphabet.
  for (const std::string& text :
       {std::string(""), std::string("RWQ"), file.substr(0, 60), base64("hello"),
        std::string("untrusted comment: x\nRWQUHNwNgKssAoruKWYUqmgjRhM9UIUa4l5FzmQrTqiu1pAd!")}) {
    auto key = parse_public_key(text);
    ASSERT_FALSE(key.has_value()) << text;
    // Every failure gives this same message, so these cases cannot tell which check refused the
    // text.
    EXPECT_EQ(key.error(), "La clave pública de actualizaciones no es válida.");
  }
}

TEST(Minisign, ChecksPackagesAgainstTheKey) {
  auto key = parse_public_key(fixture("test.pub"));
  ASSERT_TRUE(key.has_value());
  struct Case {
    const char* name;
    const char* package;
    const char* signature;
    const char* error;  // nullptr: verifies
  };
  // The global signature covers the package signature followed by the trusted comment, so
  // tampering with either one gives the comment message. A changed or truncated package fails the
  // package signature in both the prehashed and legacy forms.
  const Case cases[] = {
      {"good prehashed ED", "package.bin", "package.bin.minisig", nullptr},
      {"good legacy Ed", "package.bin", "package.bin.legacy.minisig", nullptr},
      {"tampered file", "package.tampered.bin", "package.bin.minisig", "La firma del paquete no es válida."},
      {"tampered file, legacy", "package.tampered.bin", "package.bin.legacy.minisig",
       "La firma del paquete no es válida."},
      {"truncated file", "package.truncated.bin", "package.bin.minisig", "La firma del paquete no es válida."},
      {"tampered trusted comment", "package.bin", "tampered-comment.minisig",
       "La firma del comentario de confianza no es válida."},
      {"tampered global signature", "package.bin", "tampered-global.minisig",
       "La firma del comentario de confianza no es válida."},
      {"wrong key id", "package.bin", "package.bin.other-key.minisig", "El paquete está firmado con otra clave."},
  };
  for (const auto& c : cases) {
    // Every fixture must parse; the cases differ only in verification.
    auto sig = parse_signature(fixture(c.signature));
    ASSERT_TRUE(sig.has_value()) << c.name;
    auto result = verify_bytes(*key, *sig, fixture(c.package));
    if (c.error) {
      ASSERT_FALSE(result.has_value()) << c.name;
      EXPECT_EQ(result.error(), c.error) << c.name;
    } else {
      // gtest streams the message only on failure, so result.error() is read only when result
      // holds an error.
      EXPECT_TRUE(result.has_value()) << c.name << ": " << result.error();
    }
  }
}

TEST(Minisign, StreamingCheckMatchesTheWholeFile) {
  auto key = parse_public_key(fixture("test.pub"));
  auto sig = parse_signature(base64(fixture("package.bin.minisig")));  // the manifest's form
  ASSERT_TRUE(key && sig);
  // The fixture is the prehashed form, so this test exercises hashing across chunks.
  EXPECT_TRUE(sig->prehashed);
  std::string data = fixture("package.bin");
  SignatureCheck check(*key, *sig);
  // Feeds seven-byte chunks; substr clamps the last one, so a size that is not a multiple of 7
  // still feeds every byte exactly once. The streamed result must match the one-call result
  // whatever the chunking.
  for (size_t i = 0; i < data.size(); i += 7) check.update(std::string_view(data).substr(i, 7));
  EXPECT_TRUE(check.finish().has_value());
}

TEST(Minisign, RefusesUnreadableSignatures) {
  std::string good = fixture("package.bin.minisig");
  std::string legacy_as_unknown = good;
  // "RUQ" is base64 of "ED"; "RXg" starts an unknown algorithm "Ex".
  legacy_as_unknown.replace(good.find("\nRUQ") + 1, 3, "RXh");
  struct Case {
    std::string text;
    const char* error;
  };
  // Bad base64 has its own message. Text that reads but lacks the minisign layout, such as the
  // half file or the base64 of plain text, gets the format message.
  const Case cases[] = {
      {fixture("bad-base64.minisig"), "La firma del paquete no está en base64 válido."},
      {good.substr(0, good.size() / 2), "La firma del paquete no tiene el formato de minisign."},
      {"", "La firma del paquete no tiene el formato de minisign."},
      {"not a signature", "La firma del paquete no tiene el formato de minisign."},
      {base64("hello world"), "La firma del paquete no tiene el formato de minisign."},
      {legacy_as_unknown, "La firma del paquete usa un algoritmo no soportado."},
  };
  for (const auto& c : cases) {
    auto sig = parse_signature(c.text);
    ASSERT_FALSE(sig.has_value()) << c.text;
    EXPECT_EQ(sig.error(), c.error) << c.text;
  }
}

// The legacy form is checked over the whole file in memory: only small files may use it.
TEST(Minisign, LegacyFormIsRefusedForLargeFiles) {
  MemoryKey memory;
  ASSERT_TRUE(memory.ready());
  const PublicKey* key = &memory.key();
  const std::string& key_id = memory.key_id;
  auto sign = [&](std::string_view message) { return memory.sign(message); };
  // Exactly kLegacyMaxBytes must verify and one byte more must be refused, so the limit is
  // inclusive.
  for (uint64_t size : {kLegacyMaxBytes, kLegacyMaxBytes + 1}) {
    const std::string package(size, 'x');
    // The legacy form signs the package bytes themselves, with no hash.
    const std::string sig = sign(package);
    const std::string comment = "velmo 0.6.0 linux-x86_64";
    // Builds the four-line file by hand. The signature line is the base64 of the "Ed" tag, key_id
    // and the signature, and the global signature covers that signature followed by the trusted
    // comment.
    auto parsed = parse_signature("untrusted comment: legacy\n" + base64("Ed" + key_id + sig) +
                                  "\ntrusted comment: " + comment + "\n" + base64(sign(sig + comment)) + "\n");
    ASSERT_TRUE(parsed.has_value());
    // The "Ed" tag marks the legacy form, so prehashed is false.
    EXPECT_FALSE(parsed->prehashed);
    SignatureCheck check(*key, *parsed);
    // Feeds 65536-byte chunks; the refusal comes from finish(), after all the bytes were given.
    for (size_t i = 0; i < package.size(); i += 1 << 16) check.update(std::string_view(package).substr(i, 1 << 16));
    auto result = check.finish();
    if (size <= kLegacyMaxBytes) {
      EXPECT_TRUE(result.has_value()) << result.error();
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(
          result.error(),
          "La firma del paquete usa la forma antigua de minisign, que solo se admite para paquetes de hasta 4 MiB.");
    }
  }
}

// A key pair made in memory for this test alone and dropped with it: the trusted comment is
// signed byte for byte, trailing blanks included, and line ends of either kind are not part of it.
TEST(Minisign, TrustedCommentIsCheckedAsWritten) {
  MemoryKey memory;
  ASSERT_TRUE(memory.ready());
  const PublicKey* key = &memory.key();
  const std::string& key_id = memory.key_id;
  auto sign = [&](std::string_view message) { return memory.sign(message); };
  const std::string package = "the package";
  // crypto_generichash is BLAKE2b. The prehashed form signs this 64-byte digest of the package
  // instead of the package itself, under the "ED" tag used below.
  unsigned char digest[crypto_generichash_BYTES_MAX];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(package.data()), package.size(),
                     nullptr, 0);
  const std::string sig = sign(std::string_view(reinterpret_cast<char*>(digest), sizeof digest));
  struct Case {
    std::string signed_comment;
    std::string written_comment;
    std::string line_end;
    bool verifies;
  };
  // Trailing blanks and tabs verify when signed and written alike, an empty comment verifies, and
  // a CRLF is not part of the comment. A comment that gains or loses one trailing space fails.
  const Case cases[] = {
      {"velmo 0.6.0", "velmo 0.6.0", "\n", true},     {"velmo 0.6.0 ", "velmo 0.6.0 ", "\n", true},
      {"velmo 0.6.0\t", "velmo 0.6.0\t", "\n", true}, {"", "", "\n", true},
      {"velmo 0.6.0", "velmo 0.6.0", "\r\n", true},   {"velmo 0.6.0", "velmo 0.6.0 ", "\n", false},
      {"velmo 0.6.0 ", "velmo 0.6.0", "\n", false},
  };
  for (const auto& c : cases) {
    const std::string& e = c.line_end;
    std::string file = "untrusted comment: test" + e + base64("ED" + key_id + sig) + e +
                       "trusted comment: " + c.written_comment + e + base64(sign(sig + c.signed_comment)) + e;
    auto parsed = parse_signature(file);
    ASSERT_TRUE(parsed.has_value()) << file;
    auto result = verify_bytes(*key, *parsed, package);
    EXPECT_EQ(result.has_value(), c.verifies) << file;
  }
}

}  // namespace
