/*
 * Reads and changes svn's credential cache through the text that "svn auth" prints in the C
 * locale. A listing is cut into blocks at each 72-dash separator. Each block that names a realm
 * becomes an entry, or, for a listing made with --show-passwords, a realm and password pair. Every
 * public call runs svn afresh and keeps nothing between calls. Removal first lists with an escaped
 * pattern for the realm, and runs --remove only when that listing holds exactly the chosen realm.
 */
#include "svn/auth.hpp"

#include "common/text.hpp"
#include "svn/auth_listing.hpp"
#include "svn/runner.hpp"

namespace velmo::svn {
namespace detail {
namespace {

constexpr std::string_view block_separator = "------------------------------------------------------------------------";
static_assert(block_separator.size() == 72);

// The text before the first separator and after the last one become blocks too, so n separators
// give n+1 blocks, some possibly empty; callers drop every block without a realm.
std::vector<std::string_view> blocks_of(std::string_view listing) {
  std::vector<std::string_view> blocks;
  size_t start = 0;
  for (;;) {
    const size_t cut = listing.find(block_separator, start);
    if (cut == std::string_view::npos) break;
    blocks.push_back(listing.substr(start, cut - start));
    start = cut + block_separator.size();
  }
  // The tail is pushed even when empty, so a listing with no separator at all is one block.
  blocks.push_back(listing.substr(start));
  return blocks;
}

std::string realm_of(std::string_view block) { return auth_field(block, "Authentication realm"); }

}  // namespace

// Each line is trimmed before matching, so indentation does not matter, and the key must be
// followed by exactly ": ". For example, "  Username: bob " with key "Username" gives "bob", while
// "Username:bob" does not match. The first matching line wins, and a value that trims to nothing
// is returned as "", the same as a missing line.
std::string auth_field(std::string_view block, std::string_view key) {
  for (size_t pos = 0; pos < block.size();) {
    const std::string_view line = common::trim_white_space(common::next_line(block, pos));
    if (line.size() >= key.size() + 2 && line.starts_with(key) && line.substr(key.size(), 2) == ": ")
      return std::string(common::trim_white_space(line.substr(key.size() + 2)));
  }
  return {};
}

// Only the realm decides whether a block counts; the kind, cache and user fields may come back
// empty.
std::vector<AuthEntry> parse_auth_list(std::string_view listing) {
  std::vector<AuthEntry> entries;
  for (const auto block : blocks_of(listing)) {
    std::string realm = realm_of(block);
    if (realm.empty()) continue;
    entries.push_back(AuthEntry{auth_field(block, "Credential kind"), std::move(realm),
                                auth_field(block, "Password cache"), auth_field(block, "Username")});
  }
  return entries;
}

// Only the first Password line of a block is taken, and blocks without one add nothing, so this
// can hold fewer pairs than parse_auth_list has entries.
std::vector<std::pair<std::string, std::string>> collect_realm_passwords(std::string_view listing) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto block : blocks_of(listing)) {
    std::string realm = realm_of(block);
    if (realm.empty()) continue;
    // A "Password: " line with nothing after it still counts, so look for the line itself.
    for (size_t pos = 0; pos < block.size();) {
      const std::string_view line = common::trim_white_space(common::next_line(block, pos));
      if (line.starts_with("Password: ")) {
        // 10 is the length of "Password: ".
        pairs.emplace_back(std::move(realm), std::string(common::trim_white_space(line.substr(10))));
        break;
      }
    }
  }
  return pairs;
}

// The three wildcard characters are wrapped in brackets, where they stand for themselves, so '*'
// becomes "[*]". Any other character is written back as its UTF-8 bytes, so 'a' gives "a".
std::string glob_escape(char32_t c) {
  switch (c) {
    case '*':
      return "[*]";
    case '?':
      return "[?]";
    case '[':
      return "[[]";
    // svn's patterns also treat a backslash as an escape; inside brackets it would escape the ']'.
    case '\\':
      // The result is two backslash characters.
      return "\\\\";
    default:
      break;
  }
  std::string bytes;
  common::append_utf8(bytes, c);
  return bytes;
}

// For example, the realm "<h:443> Repo [x]" becomes "<h:443> Repo [[]x]". Only the '[' changes,
// because ']' is not escaped.
std::string realm_pattern(std::string_view realm) {
  // Only ASCII characters are special, and UTF-8 never uses ASCII bytes inside a multi-byte
  // character, so escaping byte by byte keeps every other character as its own bytes.
  std::string pattern;
  pattern.reserve(realm.size());
  for (const char byte : realm) {
    const auto b = static_cast<unsigned char>(byte);
    // Bytes of 0x80 and above, which are parts of multi-byte characters, are copied unchanged.
    if (b < 0x80)
      pattern += glob_escape(b);
    else
      pattern += byte;
  }
  return pattern;
}

namespace {

// svn auth's listing, read by its English field names.
TextResult auth_listing(std::vector<std::string> options, std::vector<std::string> patterns = {}) {
  return run_svn_text(
      {.subcommand = "auth", .options = std::move(options), .operands = std::move(patterns), .c_locale = true});
}

}  // namespace
}  // namespace detail

// A failed run hands svn's error text on unchanged.
Result<std::vector<AuthEntry>> svn_auth_list() {
  auto listing = detail::auth_listing({});
  if (!listing) return std::unexpected(std::move(listing.error()));
  return detail::parse_auth_list(*listing);
}

// The stored realm must equal the given one exactly, and the first match wins. Without a match,
// the result is the not-stored message naming the realm.
TextResult svn_auth_show(std::string realm) {
  auto listing = detail::auth_listing({"--show-passwords"});
  if (!listing) return std::unexpected(std::move(listing.error()));
  for (auto& [stored_realm, password] : detail::collect_realm_passwords(*listing))
    if (stored_realm == realm) return std::move(password);
  return std::unexpected(common::format_template("No hay credencial guardada para {}.", {realm}));
}

// svn removes every credential the pattern matches, so the same pattern is listed first. Removal
// goes ahead only when that listing holds one entry whose realm is the chosen one.
EmptyResult svn_auth_remove(std::string realm) {
  const std::string pattern = detail::realm_pattern(realm);
  const std::string not_stored = common::format_template("No hay credencial guardada para {}.", {realm});
  auto listing = detail::auth_listing({}, {pattern});
  // svn 1.14 ends a listing that matches nothing with E200009 ("contains no matching credentials").
  if (!listing && listing.error().find("E200009:") != std::string::npos) return std::unexpected(not_stored);
  if (!listing) return std::unexpected(std::move(listing.error()));
  const auto entries = detail::parse_auth_list(*listing);
  // A listing that succeeds but names no realm also means nothing is stored.
  if (entries.empty()) return std::unexpected(not_stored);
  // For example, a listing with two entries gives the message with "2" and removes nothing. One
  // entry with a different realm is refused the same way.
  if (entries.size() != 1 || entries.front().realm != realm)
    return std::unexpected(common::format_template(
        "El patrón encajaría con {} credenciales, no solo con la elegida. No se ha borrado nada.",
        {std::to_string(entries.size())}));
  // The same pattern that was checked is passed again with --remove.
  auto removed = detail::auth_listing({"--remove"}, {pattern});
  if (!removed) return std::unexpected(std::move(removed.error()));
  return {};
}

}  // namespace velmo::svn
