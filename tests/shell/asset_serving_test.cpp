#include <gtest/gtest.h>

#include <ostream>

#include <brotli/encode.h>

#include <string>
#include <vector>

#include "platform/shell/assets.hpp"

namespace velmo::shell {
namespace {

std::string packed(const std::string& bytes) {
  size_t size = BrotliEncoderMaxCompressedSize(bytes.size()) + 16;
  std::string out(size, '\0');
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                                    reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

const std::string kIndex = "<!doctype html><div id=\"root\"></div>";
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "rest of the image";
const std::string kFont = std::string("\x00\x01\x00\x00\x00\x10", 6) + "glyphs";

// A small page as the build would embed it, plus one corrupt entry with a good fallback.
struct Fixture {
  std::vector<std::string> storage;
  std::vector<AssetEntry> entries;
  EmbeddedAssets assets;

  Fixture() {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"/assets/broken.js", "\x01\x02 not brotli at all"},  // stored raw: does not decompress
        {"/assets/codicon-Ab12Cd34.ttf", packed(kFont)},
        {"/assets/editor.worker-Xy12Zw34.js", packed("self.onmessage = () => {};")},
        {"/assets/index-D44ePtyB.js", packed("console.log('page');")},
        {"/assets/index-DleykMf8.css", packed("body{margin:0}")},
        {"/caf\xC3\xA9.txt", packed("accented")},
        {"/docs/index.html", packed("<p>docs</p>")},
        {"/guide", "corrupt"},
        {"/guide.html", packed("<p>guide</p>")},
        {"/index.html", packed(kIndex)},
        {"/velmo.png", packed(kPng)},
        {"/velmo.svg", packed("<svg xmlns=\"http://www.w3.org/2000/svg\"/>")},
        {"/\xEF\xBF\xBD.txt", packed("replacement")},
    };
    storage.reserve(files.size() * 2);
    for (const auto& [key, value] : files) {
      storage.push_back(key);
      storage.push_back(value);
    }
    for (size_t i = 0; i < storage.size(); i += 2) entries.push_back({storage[i], storage[i + 1]});
    assets.entries = entries;
  }
};

struct Case {
  const char* request;
  const char* served_key;
  const char* mime;
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << '"' << c.request << '"'; }

class AssetServing : public ::testing::TestWithParam<Case> {};

TEST_P(AssetServing, AnswersByLookupOrder) {
  Fixture f;
  const Case& c = GetParam();
  auto served = serve_asset(f.assets, c.request);
  ASSERT_TRUE(served.has_value()) << c.request;
  EXPECT_EQ(served->key, c.served_key) << c.request;
  EXPECT_EQ(served->mime, c.mime) << c.request;
}

INSTANTIATE_TEST_SUITE_P(
    Requests, AssetServing,
    ::testing::Values(Case{"/", "/index.html", "text/html"}, Case{"", "/index.html", "text/html"},
                      Case{"/index.html", "/index.html", "text/html"},
                      Case{"/settings", "/index.html", "text/html"},
                      Case{"/../../etc/passwd", "/index.html", "text/html"},
                      Case{"/assets/index-D44ePtyB.js", "/assets/index-D44ePtyB.js", "text/javascript"},
                      Case{"/assets/editor.worker-Xy12Zw34.js", "/assets/editor.worker-Xy12Zw34.js", "text/javascript"},
                      Case{"/assets/index-DleykMf8.css", "/assets/index-DleykMf8.css", "text/css"},
                      Case{"/velmo.svg", "/velmo.svg", "image/svg+xml"},
                      Case{"/velmo.png", "/velmo.png", "image/png"},
                      Case{"/assets/codicon-Ab12Cd34.ttf", "/assets/codicon-Ab12Cd34.ttf", "application/font-sfnt"},
                      Case{"/caf%C3%A9.txt", "/caf\xC3\xA9.txt", "text/plain"},
                      Case{"/%FF.txt", "/\xEF\xBF\xBD.txt", "text/plain"},
                      Case{"/%FF", "/index.html", "text/html"},
                      Case{"/docs/", "/docs/index.html", "text/html"},
                      Case{"/docs", "/docs/index.html", "text/html"},
                      // A corrupt entry counts as absent: the next candidate answers.
                      Case{"/guide", "/guide.html", "text/html"},
                      Case{"/assets/broken.js", "/index.html", "text/javascript"}));

TEST(AssetServing, ServesTheDecompressedBytes) {
  Fixture f;
  auto served = serve_asset(f.assets, "/");
  ASSERT_TRUE(served);
  EXPECT_EQ(served->bytes, kIndex);
  auto png = serve_asset(f.assets, "/velmo.png");
  ASSERT_TRUE(png);
  EXPECT_EQ(png->bytes, kPng);
}

TEST(AssetServing, NothingWithoutAHostDocument) {
  EmbeddedAssets none;
  EXPECT_FALSE(serve_asset(none, "/index.html").has_value());
}

TEST(AssetServing, DecodesRequestPaths) {
  EXPECT_EQ(decode_request_path("/a%20b/"), "/a b");
  EXPECT_EQ(decode_request_path("/%C3%A9"), "/\xC3\xA9");
  EXPECT_EQ(decode_request_path("/%FF"), "/\xEF\xBF\xBD");
  EXPECT_EQ(decode_request_path("/100%"), "/100%");
  EXPECT_EQ(decode_request_path("/%zz"), "/%zz");
  EXPECT_EQ(decode_request_path("//"), "/");
}

TEST(AssetServing, BrotliRoundTripAndRejection) {
  std::string big(300000, 'x');
  for (size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
  EXPECT_EQ(brotli_decompress(packed(big)), big);
  EXPECT_FALSE(brotli_decompress("garbage").has_value());
  std::string truncated = packed(big);
  truncated.resize(truncated.size() / 2);
  EXPECT_FALSE(brotli_decompress(truncated).has_value());
}

}  // namespace
}  // namespace velmo::shell
