// Velmo's own shell and start-up serving a blank page instead of Velmo's: the floor that
// start_bench.py compares Velmo's start with. Everything but the page is the app's (the window,
// the web context and its data manager, the velmo scheme served from memory, the document-start
// script, the message handler, the services, the allocator settings).
#include <brotli/encode.h>

#include <string>

#include "app/app.hpp"
#include "app/build_context.hpp"

namespace {

// Text in a size and weight like the app's header, so both pages end in a frame with content.
constexpr std::string_view kBlankPage =
    "<!doctype html><html lang=\"en\"><head><meta charset=\"UTF-8\" /><title>Velmo</title></head>"
    "<body style=\"font: 13px sans-serif; margin: 16px\"><h1>Velmo</h1><p>Página en blanco.</p></body></html>";

std::string compressed(std::string_view bytes) {
  size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
  std::string out(size, '\0');
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, bytes.size(),
                        reinterpret_cast<const uint8_t*>(bytes.data()), &size, reinterpret_cast<uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

}  // namespace

int main() {
  velmo::app::keep_allocator_arenas_few();  // as app_main does
  static const std::string page = compressed(kBlankPage);
  static const velmo::shell::AssetEntry entries[] = {{"/index.html", page}};
  velmo::app::exit_101_on_uncaught_exceptions();
  velmo::app::run_with([] {
    auto context = velmo::app::build_context();
    context.assets = velmo::shell::EmbeddedAssets{entries, {}, {}};
    return context;
  });
}
