// The interface identifiers declared in webview2_com.hpp, each against its text. The stand-in
// runtime answers any identifier, so a wrong byte would show only on a real runtime.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "shell/win/webview2_com.hpp"

namespace velmo::shell::win::wv2 {
namespace {

std::string guid_text(const GUID& g) {
  char text[40];
  std::snprintf(text, sizeof text, "%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

struct Declared {
  std::string_view name;
  const GUID& iid;
  std::string_view text;
};

TEST(WebView2Identifiers, EachConstantIsTheTextOfItsInterface) {
#define VELMO_WV2_IID(name, constant, text) Declared{name, constant, text},
  const Declared declared[] = {
#include "webview2_identifiers.inc"
  };
#undef VELMO_WV2_IID
  for (const auto& d : declared) EXPECT_EQ(guid_text(d.iid), d.text) << d.name;
}

}  // namespace
}  // namespace velmo::shell::win::wv2
