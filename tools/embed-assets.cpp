// Build-time generator of the embedded page: turns the built page folder into a C++ source file
// with one brotli-compressed entry per file, sorted by key, and the SHA-256 hash of every script.
//
//   embed-assets assets <dist folder> <out.cpp> [<function>]
//   embed-assets icon <rgba file> <width> <height> <out.cpp>
//
// The data is written as chunks of string literals: a byte-array initialiser of this size costs
// the compiler several seconds and hundreds of megabytes, literals cost next to nothing.
// <function> names the function in velmo::app that hands the assets out (embedded_assets, the
// app's page, by default; the start-up benchmark embeds a second page beside it).
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <brotli/encode.h>
#include <sodium.h>

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool is_text(const std::string& key) {
  for (const char* ext : {".js", ".css", ".html", ".svg", ".json", ".txt", ".map"})
    if (key.size() >= std::char_traits<char>::length(ext) && key.ends_with(ext)) return true;
  return false;
}

std::string compress(const std::string& bytes, bool text) {
  size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
  if (size == 0) size = bytes.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, text ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC,
                             bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data())))
    throw std::runtime_error("brotli compression failed");
  out.resize(size);
  return out;
}

std::string script_hash(const std::string& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(b64) + "'";
}

// A C++ string literal for text of plain characters (keys, hashes).
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

void write_literal_chunks(std::ostream& out, const std::string& bytes) {
  constexpr size_t kChunk = 1024;
  if (bytes.empty()) {
    out << "    \"\"\n";
    return;
  }
  std::string line;
  for (size_t start = 0; start < bytes.size(); start += kChunk) {
    line.clear();
    line += "    \"";
    for (size_t i = start; i < std::min(bytes.size(), start + kChunk); ++i) {
      auto c = static_cast<unsigned char>(bytes[i]);
      // '?' is escaped too: "??=" and the like would read as trigraphs to some compilers.
      if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
        line += static_cast<char>(c);
      } else {
        // Always three octal digits, so a following digit is never read into the escape.
        char esc[5];
        std::snprintf(esc, sizeof esc, "\\%03o", c);
        line += esc;
      }
    }
    line += "\"\n";
    out << line;
  }
}

void write_if_changed(const fs::path& path, const std::string& content) {
  std::error_code ec;
  if (fs::exists(path, ec)) {
    if (read_file(path) == content) return;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

int embed_assets(const fs::path& dist, const fs::path& out_path, const std::string& function) {
  if (!fs::is_regular_file(dist / "index.html"))
    throw std::runtime_error(dist.string() + " holds no index.html: build the page first (tools/build-ui.sh)");
  struct File {
    std::string key;
    fs::path path;
  };
  std::vector<File> files;
  for (const auto& entry : fs::recursive_directory_iterator(dist)) {
    if (!entry.is_regular_file()) continue;
    auto rel = fs::relative(entry.path(), dist).generic_string();
    if (rel.starts_with(".") || rel.find("/.") != std::string::npos) continue;  // build stamps
    files.push_back({"/" + rel, entry.path()});
  }
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.key < b.key; });

  // Compressing at the highest quality is the slow part of the build: one file per thread.
  struct Packed {
    std::string bytes;
    std::string hash;  // scripts only
    size_t raw_size = 0;
  };
  std::vector<Packed> packed(files.size());
  std::atomic<size_t> next{0};
  std::mutex failure_mutex;
  std::string failure;
  auto worker = [&] {
    for (size_t i; (i = next.fetch_add(1)) < files.size();) {
      try {
        std::string bytes = read_file(files[i].path);
        packed[i].raw_size = bytes.size();
        if (files[i].key.ends_with(".js")) packed[i].hash = script_hash(bytes);
        packed[i].bytes = compress(bytes, is_text(files[i].key));
      } catch (const std::exception& e) {
        std::lock_guard lock(failure_mutex);
        failure = e.what();
      }
    }
  };
  std::vector<std::thread> threads;
  const unsigned count = std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(), 16));
  for (unsigned t = 0; t < count; ++t) threads.emplace_back(worker);
  for (auto& t : threads) t.join();
  if (!failure.empty()) throw std::runtime_error(failure);

  std::ostringstream out;
  out << "// Generated from the built page by tools/embed-assets at build time. Do not edit.\n"
         "#include \"app/embedded_assets.hpp\"\n\n"
         "namespace velmo::app {\nnamespace {\n\n";
  std::vector<std::string> hashes;
  size_t raw_total = 0, packed_total = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    raw_total += packed[i].raw_size;
    packed_total += packed[i].bytes.size();
    if (!packed[i].hash.empty()) hashes.push_back(packed[i].hash);
    out << "// " << files[i].key << "\nconstexpr char kAsset" << i << "[] =\n";
    write_literal_chunks(out, packed[i].bytes);
    out << ";\n\n";
  }
  out << "constexpr shell::AssetEntry kEntries[] = {\n";
  for (size_t i = 0; i < files.size(); ++i)
    out << "    {" << quoted(files[i].key) << ", std::string_view(kAsset" << i << ", sizeof kAsset" << i << " - 1)},\n";
  out << "};\n\nconstexpr std::string_view kScriptHashes[] = {\n";
  for (const auto& h : hashes) out << "    " << quoted(h) << ",\n";
  if (hashes.empty()) out << "    \"\",\n";
  out << "};\n\n}  // namespace\n\n"
      << "shell::EmbeddedAssets " << function
      << "() {\n"
         "  return shell::EmbeddedAssets{std::span(kEntries), std::span(kScriptHashes, "
      << hashes.size() << "), {}};\n}\n\n}  // namespace velmo::app\n";
  write_if_changed(out_path, out.str());
  std::cout << "embedded " << files.size() << " files: " << raw_total << " bytes, " << packed_total << " compressed\n";
  return 0;
}

int embed_icon(const fs::path& rgba_path, int width, int height, const fs::path& out_path) {
  std::string rgba = read_file(rgba_path);
  if (rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
    throw std::runtime_error(rgba_path.string() + " is not " + std::to_string(width) + "x" + std::to_string(height) +
                             " RGBA pixels");
  std::ostringstream out;
  out << "// Generated from " << rgba_path.filename().string() << " by tools/embed-assets. Do not edit.\n"
      << "#include \"app/embedded_assets.hpp\"\n\nnamespace velmo::app {\nnamespace {\n"
      << "constexpr char kPixels[] =\n";
  write_literal_chunks(out, rgba);
  out << ";\n}  // namespace\n\nshell::WindowIcon window_icon() {\n  return shell::WindowIcon{" << width << ", "
      << height << ", std::string_view(kPixels, sizeof kPixels - 1)};\n}\n\n}  // namespace velmo::app\n";
  write_if_changed(out_path, out.str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
    std::vector<std::string> args(argv + 1, argv + argc);
    if ((args.size() == 3 || args.size() == 4) && args[0] == "assets")
      return embed_assets(args[1], args[2], args.size() == 4 ? args[3] : "embedded_assets");
    if (args.size() == 5 && args[0] == "icon")
      return embed_icon(args[1], std::stoi(args[2]), std::stoi(args[3]), args[4]);
    std::cerr << "usage: embed-assets assets <dist> <out.cpp> [<function>] | icon <rgba> <width> <height> <out.cpp>\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "embed-assets: " << e.what() << "\n";
    return 1;
  }
}
