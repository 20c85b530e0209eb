/*
 * Tests the lookup that answers a request path from embedded brotli-compressed assets, and the
 * DecodedAssets table that decodes each entry at most once and shares the bytes. Each
 * parameterised Case checks that serve_asset and DecodedAssets::serve pick the same key, MIME type
 * and bytes. Further tests cover path decoding, decompressor rejection, one decoding per entry
 * across repeats and threads, warm-up of the host document and the files it names, and the scan
 * for those names.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <brotli/encode.h>

#include <string>
#include <thread>
#include <vector>

#include "shell/assets.hpp"
#include "shell/decoded_assets.hpp"

namespace velmo::shell {
namespace {

// Quality 5, default window; size goes in as the buffer capacity (maximum compressed size plus a
// 16-byte margin) and comes back as the bytes written, which the resize keeps.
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

  explicit Fixture(const std::string& index = kIndex) {
    // Keys are listed in ascending byte order; /assets/broken.js and /guide hold bytes that are
    // not brotli data, so decompressing them fails.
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
        {"/index.html", packed(index)},
        {"/velmo.png", packed(kPng)},
        {"/velmo.svg", packed("<svg xmlns=\"http://www.w3.org/2000/svg\"/>")},
        {"/\xEF\xBF\xBD.txt", packed("replacement")},
    };
    // storage holds key, value, key, value in listed order, so entry i takes storage[2i] and
    // storage[2i+1]; entries are built only once every string is in place.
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
  // serve_asset's bytes compare directly as text, while DecodedAssets gives a pointer-like handle
  // to shared bytes, hence *shared->bytes below.
  auto served = serve_asset(f.assets, c.request);
  ASSERT_TRUE(served.has_value()) << c.request;
  EXPECT_EQ(served->key, c.served_key) << c.request;
  EXPECT_EQ(served->mime, c.mime) << c.request;
  // The shells' decoded table answers every request the same way.
  DecodedAssets decoded(f.assets);
  auto shared = decoded.serve(c.request);
  ASSERT_TRUE(shared.has_value()) << c.request;
  EXPECT_EQ(shared->key, c.served_key) << c.request;
  EXPECT_EQ(shared->mime, c.mime) << c.request;
  EXPECT_EQ(*shared->bytes, served->bytes) << c.request;
}

INSTANTIATE_TEST_SUITE_P(
    Requests, AssetServing,
    ::testing::Values(Case{"/", "/index.html", "text/html"}, Case{"", "/index.html", "text/html"},
                      Case{"/index.html", "/index.html", "text/html"}, Case{"/settings", "/index.html", "text/html"},
                      Case{"/../../etc/passwd", "/index.html", "text/html"},
                      Case{"/assets/index-D44ePtyB.js", "/assets/index-D44ePtyB.js", "text/javascript"},
                      Case{"/assets/editor.worker-Xy12Zw34.js", "/assets/editor.worker-Xy12Zw34.js", "text/javascript"},
                      Case{"/assets/index-DleykMf8.css", "/assets/index-DleykMf8.css", "text/css"},
                      Case{"/velmo.svg", "/velmo.svg", "image/svg+xml"}, Case{"/velmo.png", "/velmo.png", "image/png"},
                      Case{"/assets/codicon-Ab12Cd34.ttf", "/assets/codicon-Ab12Cd34.ttf", "application/font-sfnt"},
                      Case{"/caf%C3%A9.txt", "/caf\xC3\xA9.txt", "text/plain"},
                      Case{"/%FF.txt", "/\xEF\xBF\xBD.txt", "text/plain"}, Case{"/%FF", "/index.html", "text/html"},
                      Case{"/docs/", "/docs/index.html", "text/html"}, Case{"/docs", "/docs/index.html", "text/html"},
                      // A corrupt entry counts as absent: the next candidate answers.
                      Case{"/guide", "/guide.html", "text/html"},
                      Case{"/assets/broken.js", "/index.html", "text/javascript"}));

// The served bytes are the original content, not the compressed entry.
TEST(AssetServing, ServesTheDecompressedBytes) {
  Fixture f;
  auto served = serve_asset(f.assets, "/");
  ASSERT_TRUE(served);
  EXPECT_EQ(served->bytes, kIndex);
  auto png = serve_asset(f.assets, "/velmo.png");
  ASSERT_TRUE(png);
  EXPECT_EQ(png->bytes, kPng);
}

// With no entries, not even /index.html, no fallback is left, so nothing is served.
TEST(AssetServing, NothingWithoutAHostDocument) {
  EmbeddedAssets none;
  EXPECT_FALSE(serve_asset(none, "/index.html").has_value());
}

// Escapes decode to bytes; bytes that are not UTF-8 become U+FFFD; a lone % or an escape without
// two hex digits stays as written; a trailing slash is dropped and // collapses to /.
TEST(AssetServing, DecodesRequestPaths) {
  EXPECT_EQ(decode_request_path("/a%20b/"), "/a b");
  EXPECT_EQ(decode_request_path("/%C3%A9"), "/\xC3\xA9");
  EXPECT_EQ(decode_request_path("/%FF"), "/\xEF\xBF\xBD");
  EXPECT_EQ(decode_request_path("/100%"), "/100%");
  EXPECT_EQ(decode_request_path("/%zz"), "/%zz");
  EXPECT_EQ(decode_request_path("//"), "/");
}

TEST(AssetServing, BrotliRoundTripAndRejection) {
  // 300000 bytes of x with every seventh byte a letter, so the output is large and not one
  // repeated byte.
  std::string big(300000, 'x');
  for (size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
  EXPECT_EQ(brotli_decompress(packed(big)), big);
  EXPECT_FALSE(brotli_decompress("garbage").has_value());
  std::string truncated = packed(big);
  // Half of a valid stream is refused rather than returned as a shorter result.
  truncated.resize(truncated.size() / 2);
  EXPECT_FALSE(brotli_decompress(truncated).has_value());
}

TEST(DecodedAssets, DecodesEachEntryOnceAndSharesTheBytes) {
  Fixture f;
  DecodedAssets decoded(f.assets);
  auto first = decoded.serve("/assets/index-D44ePtyB.js");
  auto again = decoded.serve("/assets/index-D44ePtyB.js");
  ASSERT_TRUE(first && again);
  EXPECT_EQ(first->bytes.get(), again->bytes.get());
  EXPECT_EQ(*first->bytes, "console.log('page');");
  // A route and the host document are the same entry.
  auto route = decoded.serve("/settings");
  auto host = decoded.serve("/");
  ASSERT_TRUE(route && host);
  EXPECT_EQ(route->bytes.get(), host->bytes.get());
  // Two decodings: the script, and /index.html, which /settings and / both resolve to.
  EXPECT_EQ(decoded.decoded_count(), 2u);
}

TEST(DecodedAssets, ACorruptEntryIsTriedOnceAndTheFallbackAnswers) {
  Fixture f;
  DecodedAssets decoded(f.assets);
  // Each of the three requests resolves to /guide.html, yet the failed /guide entry is not decoded
  // again.
  for (int i = 0; i < 3; ++i) {
    auto served = decoded.serve("/guide");
    ASSERT_TRUE(served);
    EXPECT_EQ(served->key, "/guide.html");
  }
  EXPECT_EQ(decoded.decoded_count(), 2u);  // "/guide" (corrupt) and "/guide.html"
}

TEST(DecodedAssets, ThreadsAskingAtOnceShareOneDecoding) {
  Fixture f;
  DecodedAssets decoded(f.assets);
  std::vector<const std::string*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] { seen[i] = decoded.serve("/velmo.png")->bytes.get(); });
  for (auto& t : threads) t.join();
  for (const auto* bytes : seen) EXPECT_EQ(bytes, seen.front());
  EXPECT_EQ(decoded.decoded_count(), 1u);
}

TEST(DecodedAssets, WarmUpDecodesTheHostDocumentAndWhatItNames) {
  // The host document names /velmo.svg, the script, the stylesheet (its href after a line break
  // inside the tag) and an https link that is not one of the app's files.
  Fixture f(
      "<!doctype html><html><head><link rel=\"icon\" type=\"image/svg+xml\" href=\"/velmo.svg\" />"
      "<script type=\"module\" crossorigin src=\"/assets/index-D44ePtyB.js\"></script>\n"
      "<link rel=\"stylesheet\" crossorigin\nhref=\"/assets/index-DleykMf8.css\"></head>"
      "<body><a href=\"https://example.org/x.js\">x</a><div id=\"root\"></div></body></html>");
  DecodedAssets decoded(f.assets);
  decoded.warm_up();
  decoded.warm_up();  // once
  decoded.wait_for_warm_up();
  // Four decodings: the host document plus the three same-origin files it names; the second
  // warm_up call adds nothing.
  EXPECT_EQ(decoded.decoded_count(), 4u);
  (void)decoded.serve("/assets/index-D44ePtyB.js");
  (void)decoded.serve("/assets/index-DleykMf8.css");
  EXPECT_EQ(decoded.decoded_count(), 4u);
  (void)decoded.serve("/assets/editor.worker-Xy12Zw34.js");
  // The worker script is not named by the host document, so its first request decodes it.
  EXPECT_EQ(decoded.decoded_count(), 5u);
}

TEST(DecodedAssets, PathsNamedByAHostDocument) {
  struct Named {
    std::string html;
    std::vector<std::string> paths;
  };
  const std::vector<Named> cases = {
      {"<script type=\"module\" src=\"/assets/a.js\"></script><link rel=\"stylesheet\" href=\"/assets/b.css\">",
       {"/assets/a.js", "/assets/b.css"}},
      {"<link href=\"/icon.svg\"><script src=\"/assets/a.js\">", {"/icon.svg", "/assets/a.js"}},
      // Other origins, protocol-relative and relative paths are not the app's own files.
      {"<script src=\"https://cdn.example/a.js\"></script><img src=\"//host/b.png\"><img src=\"c.png\">", {}},
      // Only the attributes src and href count, not names that end in them.
      {"<div data-src=\"/x.js\" xhref=\"/y.js\"></div>", {}},
      {"<script src=\"/unterminated", {}},
      {"", {}},
  };
  // paths_named_by returns src and href values starting with a single slash, in document order; a
  // value whose closing quote never comes yields nothing.
  for (const auto& c : cases) EXPECT_EQ(paths_named_by(c.html), c.paths) << c.html;
}

}  // namespace
}  // namespace velmo::shell
