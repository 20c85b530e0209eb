// The canonical form of URLs handed to the system: parts re-serialised, everything RFC 3986 does
// not allow percent-encoded.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "shell/url.hpp"

namespace velmo::shell {
namespace {

struct CanonicalCase {
  std::string url;
  std::optional<std::string> canonical;  // none: not a URL the shell hands over
};

std::ostream& operator<<(std::ostream& out, const CanonicalCase& c) { return out << '"' << c.url << '"'; }

class CanonicalUrl : public ::testing::TestWithParam<CanonicalCase> {};

TEST_P(CanonicalUrl, ReSerialisesTheParts) { EXPECT_EQ(canonical_url(GetParam().url), GetParam().canonical); }

INSTANTIATE_TEST_SUITE_P(
    Urls, CanonicalUrl,
    ::testing::Values(
        // A quote would end the handler's quoted "%1" and start arguments of the page's choosing.
        CanonicalCase{"https://example.com/q\" --quoted-arg \"x", "https://example.com/q%22%20--quoted-arg%20%22x"},
        CanonicalCase{"https://example.com/velmo?a=1&b=two", "https://example.com/velmo?a=1&b=two"},
        CanonicalCase{"HTTPS://Example.COM", "https://example.com/"},
        CanonicalCase{"https://example.com?q", "https://example.com/?q"},
        CanonicalCase{"https://example.com/a b?c d\"#e f\"", "https://example.com/a%20b?c%20d%22#e%20f%22"},
        CanonicalCase{"https://example.com/\t\r\n\x01\x7f", "https://example.com/%09%0D%0A%01%7F"},
        CanonicalCase{"https://example.com/<>^`{|}[]", "https://example.com/%3C%3E%5E%60%7B%7C%7D%5B%5D"},
        CanonicalCase{"https://example.com/%41%zz%4", "https://example.com/%41%25zz%254"},
        CanonicalCase{"https://example.com/caf\xc3\xa9", "https://example.com/caf%C3%A9"},
        CanonicalCase{"https://example.com/#a#b?c", "https://example.com/#a%23b?c"},
        CanonicalCase{"https://user:pa ss@example.com:8443/", "https://user:pa%20ss@example.com:8443/"},
        CanonicalCase{"https://a@b@example.com/", "https://a%40b@example.com/"},
        CanonicalCase{"https://[::1]:8080/x", "https://[::1]:8080/x"},
        // In http(s) a '\' is a '/': the host is the one a browser goes to.
        CanonicalCase{"http://evil.example\\@velmo.localhost/", "http://evil.example/@velmo.localhost/"},
        CanonicalCase{"https:\\\\example.com\\a\\b", "https://example.com/a/b"},
        CanonicalCase{"mailto:ana@example.com?subject=Hola mundo", "mailto:ana@example.com?subject=Hola%20mundo"},
        CanonicalCase{"mailto:a@example.com\" /c \"calc", "mailto:a@example.com%22%20/c%20%22calc"},
        CanonicalCase{"tel:+34 600\\000", "tel:+34%20600%5C000"}, CanonicalCase{"https:///path", "https://path/"},
        CanonicalCase{"https://", std::nullopt}, CanonicalCase{"https://exa\"mple.com/", std::nullopt},
        CanonicalCase{"https://exa mple.com/", std::nullopt}, CanonicalCase{"https://example.com%22/", std::nullopt},
        CanonicalCase{"https://example.com:99999/", std::nullopt},
        CanonicalCase{"https://example.com:8a/", std::nullopt}, CanonicalCase{"https://[::1/", std::nullopt},
        CanonicalCase{" https://example.com/", std::nullopt}, CanonicalCase{"file:///C:/windows/win.ini", std::nullopt},
        CanonicalCase{"://example.com", std::nullopt}, CanonicalCase{"1http://example.com", std::nullopt},
        CanonicalCase{"example.com", std::nullopt}, CanonicalCase{"", std::nullopt}));

}  // namespace
}  // namespace velmo::shell
