// The page table the build embedded from ui/dist.
#include <gtest/gtest.h>

#include <sodium.h>

#include <algorithm>
#include <string>

#include "app/embedded_assets.hpp"

namespace velmo::app {
namespace {

std::string hash_of(const std::string& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(b64) + "'";
}

TEST(EmbeddedPage, KeysAreSortedUniqueAndRooted) {
  auto assets = embedded_assets();
  ASSERT_FALSE(assets.entries.empty());
  for (size_t i = 0; i < assets.entries.size(); ++i) {
    EXPECT_EQ(assets.entries[i].key.substr(0, 1), "/");
    if (i) {
      EXPECT_LT(assets.entries[i - 1].key, assets.entries[i].key);
    }
  }
  EXPECT_NE(shell::find_asset(assets, "/index.html"), nullptr);
  EXPECT_TRUE(assets.html_hashes.empty());
}

TEST(EmbeddedPage, TheHostDocumentIsServedForTheRoot) {
  auto served = shell::serve_asset(embedded_assets(), "/");
  ASSERT_TRUE(served);
  EXPECT_EQ(served->key, "/index.html");
  EXPECT_EQ(served->mime, "text/html");
  EXPECT_NE(served->bytes.find("id=\"root\""), std::string::npos);
}

TEST(EmbeddedPage, EveryScriptIsJavaScriptAndItsHashOccursOnce) {
  ASSERT_GE(sodium_init(), 0);
  auto assets = embedded_assets();
  size_t scripts = 0;
  for (const auto& entry : assets.entries) {
    if (!entry.key.ends_with(".js")) continue;
    ++scripts;
    auto served = shell::serve_asset(assets, entry.key);
    ASSERT_TRUE(served) << entry.key;
    EXPECT_EQ(served->key, entry.key);
    EXPECT_EQ(served->mime, "text/javascript") << entry.key;
    const std::string hash = hash_of(served->bytes);
    EXPECT_EQ(hash.size(), 53u);
    EXPECT_EQ(std::count(assets.script_hashes.begin(), assets.script_hashes.end(), hash), 1) << entry.key;
  }
  EXPECT_GE(scripts, 1u);
  EXPECT_EQ(assets.script_hashes.size(), scripts);
}

TEST(EmbeddedPage, WindowIconIs32By32Rgba) {
  auto icon = window_icon();
  EXPECT_EQ(icon.width, 32);
  EXPECT_EQ(icon.height, 32);
  EXPECT_EQ(icon.rgba.size(), 4096u);
}

}  // namespace
}  // namespace velmo::app
