/*
 * Splits one in-memory document into events that a reader pulls through peek and next. read skips
 * comments, processing instructions and the doctype, and turns the rest into text runs, CDATA
 * sections and start and end tags. Names and text in events are views into the input, so the input
 * must outlive them. open_ stacks the unclosed element names: each end tag must match the
 * innermost one, and reaching the end with an element still open is an error. The first fault is
 * kept in error_, and every later read yields an error event.
 */
#include "svn/xml_tokenizer.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace velmo::svn::xml {
namespace {

// Prefix for faults of nesting or repetition; faults in the markup itself use "syntax error:"
// instead.
constexpr std::string_view ill_formed = "ill-formed document: ";

// Byte classes for XML names. Bytes of multi-byte UTF-8 sequences are accepted in names, which
// admits every non-ASCII name character without decoding.
constexpr auto name_classes = [] {
  // Class 2 bytes may continue a name but not start one: "a1" and "a-b" are names, "1a" is not.
  std::array<unsigned char, 256> classes{};  // 0: not in a name, 1: anywhere, 2: not first
  for (int c = 'a'; c <= 'z'; ++c) classes[c] = 1;
  for (int c = 'A'; c <= 'Z'; ++c) classes[c] = 1;
  for (int c = 0x80; c <= 0xff; ++c) classes[c] = 1;
  classes['_'] = 1;
  classes[':'] = 1;
  for (int c = '0'; c <= '9'; ++c) classes[c] = 2;
  classes['-'] = 2;
  classes['.'] = 2;
  return classes;
}();

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

Tokenizer::Tokenizer(std::string_view input) : input_(input) {
  // A byte-order mark may stand before the document.
  if (input_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
}

// Reads one event ahead and keeps it; the next call to next returns that same event once, without
// reading again.
const Event& Tokenizer::peek() {
  if (!has_peeked_) {
    read(peeked_);
    has_peeked_ = true;
  }
  return peeked_;
}

Event Tokenizer::next() {
  if (has_peeked_) {
    has_peeked_ = false;
    return peeked_;
  }
  Event event;
  read(event);
  return event;
}

// Depth starts at one for the element whose start tag was just taken, and the loop consumes
// everything up to and including its matching end tag. Self-closing children leave the depth
// unchanged. read reports end of input only when no element is open, so the loop ends at an end
// tag or an error.
bool Tokenizer::skip_element() {
  std::size_t depth = 1;
  while (depth > 0) {
    Event event = next();
    switch (event.kind) {
      case EventKind::start_tag:
        if (!event.self_closing) ++depth;
        break;
      case EventKind::end_tag:
        --depth;
        break;
      case EventKind::error:
        return false;
      default:
        break;
    }
  }
  return true;
}

// Only the first text is kept, so later calls such as read's fail(event, {}) leave error_ as it
// is; the event always becomes an error event.
void Tokenizer::fail(Event& event, std::string text) {
  if (!failed_) {
    failed_ = true;
    error_ = std::move(text);
  }
  event = Event{EventKind::error, {}, {}, false};
}

void Tokenizer::read(Event& event) {
  if (failed_) return fail(event, {});
  for (;;) {
    if (pos_ >= input_.size()) {
      if (!open_.empty()) {
        return fail(event, std::string(ill_formed) + "start tag not closed: `</" + std::string(open_.back()) +
                               ">` not found before end of input");
      }
      event = Event{EventKind::end_of_input, {}, {}, false};
      return;
    }
    // A text run goes up to the next '<' or the end, so white space between tags and text outside
    // the root also arrive as text events, with references still undecoded.
    if (input_[pos_] != '<') {
      const void* lt = std::memchr(input_.data() + pos_, '<', input_.size() - pos_);
      std::size_t end = lt ? static_cast<const char*>(lt) - input_.data() : input_.size();
      event = Event{EventKind::text, {}, input_.substr(pos_, end - pos_), false};
      pos_ = end;
      return;
    }
    read_markup(event);
    // Comments, processing instructions and declarations leave the event unset: read on.
    if (event.kind != EventKind::end_of_input) return;
  }
}

void Tokenizer::read_markup(Event& event) {
  // read_markup leaves kind at end_of_input when it skips something without producing an event, so
  // read goes on to the next piece of input.
  event.kind = EventKind::end_of_input;  // "nothing produced yet"
  std::string_view rest = input_.substr(pos_);
  // The prefixes are tested longest first: "<!--", "<![CDATA[" and "<!DOCTYPE" must be checked
  // before the catch-all "<!".
  if (rest.starts_with("</")) return read_end_tag(event);
  if (rest.starts_with("<?")) {
    // skip_past has already set failed_ and error_, so fail only turns the event into an error
    // event.
    if (!skip_past(2, "?>", "processing instruction")) fail(event, error_);
    return;
  }
  if (rest.starts_with("<!--")) {
    if (!skip_past(4, "-->", "comment")) fail(event, error_);
    return;
  }
  if (rest.starts_with("<![CDATA[")) {
    std::size_t start = pos_ + 9;
    std::size_t end = input_.find("]]>", start);
    if (end == std::string_view::npos) {
      return fail(event, "syntax error: CDATA section not closed: `]]>` not found before end of input");
    }
    // CDATA content is passed through raw and may hold '<' and '&'.
    event = Event{EventKind::cdata, {}, input_.substr(start, end - start), false};
    pos_ = end + 3;
    return;
  }
  if (rest.starts_with("<!DOCTYPE")) {
    if (!open_.empty()) return fail(event, std::string(ill_formed) + "document type declaration inside an element");
    if (!skip_doctype()) fail(event, error_);
    return;
  }
  if (rest.starts_with("<!")) return fail(event, "syntax error: unknown markup `<!` at byte " + std::to_string(pos_));
  read_start_tag(event);
}

// pos_ still points at '<'; `opening` is the length of the opening to search past.
bool Tokenizer::skip_past(std::size_t opening, std::string_view terminator, std::string_view what) {
  // Searched after the whole opening, so "<!-->" and "<!--->" close no comment.
  std::size_t end = input_.find(terminator, pos_ + opening);
  if (end == std::string_view::npos) {
    failed_ = true;
    error_ = "syntax error: " + std::string(what) + " not closed: `" + std::string(terminator) +
             "` not found before end of input";
    return false;
  }
  pos_ = end + terminator.size();
  return true;
}

bool Tokenizer::skip_doctype() {
  // Internal declarations are not read, only passed over: brackets and quoted literals nest.
  int brackets = 0;
  char quote = 0;
  // Scanning starts after "<!DOCTYPE". A '>' inside quotes or brackets does not close it, so in
  // `<!DOCTYPE a [<!ENTITY x "y>">]>` only the last '>' ends it.
  for (std::size_t i = pos_ + 9; i < input_.size(); ++i) {
    char c = input_[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      ++brackets;
    } else if (c == ']') {
      --brackets;
    } else if (c == '>' && brackets <= 0) {
      pos_ = i + 1;
      return true;
    }
  }
  failed_ = true;
  error_ = "syntax error: document type declaration not closed: `>` not found before end of input";
  return false;
}

std::string_view Tokenizer::read_name() {
  std::size_t start = pos_;
  // When the first byte cannot start a name, it returns an empty view and pos_ is not moved.
  if (pos_ >= input_.size() || name_classes[static_cast<unsigned char>(input_[pos_])] != 1) return {};
  ++pos_;
  while (pos_ < input_.size() && name_classes[static_cast<unsigned char>(input_[pos_])] != 0) ++pos_;
  return input_.substr(start, pos_ - start);
}

void Tokenizer::skip_space() {
  while (pos_ < input_.size() && is_space(input_[pos_])) ++pos_;
}

void Tokenizer::read_start_tag(Event& event) {
  std::size_t tag_start = pos_;
  ++pos_;  // '<'
  std::string_view name = read_name();
  if (name.empty()) {
    return fail(event, "syntax error: `<` not followed by a tag name at byte " + std::to_string(tag_start));
  }
  attributes_.clear();
  for (;;) {
    std::size_t before_space = pos_;
    skip_space();
    if (pos_ >= input_.size()) {
      return fail(event,
                  "syntax error: tag `<" + std::string(name) + "` not closed: `>` not found before end of input");
    }
    char c = input_[pos_];
    if (c == '>' || c == '/') {
      bool self_closing = c == '/';
      if (self_closing && (pos_ + 1 >= input_.size() || input_[pos_ + 1] != '>')) {
        return fail(event, "syntax error: `/` not followed by `>` in tag `<" + std::string(name) + ">`");
      }
      pos_ += self_closing ? 2 : 1;
      // Repeated attributes are checked only once the tag is complete, so a tag that fails here is
      // never pushed onto open_.
      if (!check_repeated_attributes()) return fail(event, error_);
      // A self-closing tag is not pushed onto open_ and produces no end_tag event; consumers see
      // its self_closing flag instead.
      if (!self_closing) open_.push_back(name);
      event = Event{EventKind::start_tag, name, {}, self_closing};
      return;
    }
    // If skip_space did not move, there is no white space before this attribute, so `<a
    // x="1"y="2">` fails here.
    if (pos_ == before_space) {
      return fail(event, "syntax error: attributes of `<" + std::string(name) + ">` must be separated by white space");
    }
    std::string_view attribute = read_name();
    if (attribute.empty()) {
      return fail(event, "syntax error: unexpected character in tag `<" + std::string(name) + ">` at byte " +
                             std::to_string(pos_));
    }
    skip_space();
    if (pos_ >= input_.size() || input_[pos_] != '=') {
      return fail(event, "syntax error: attribute `" + std::string(attribute) + "` has no value");
    }
    ++pos_;
    skip_space();
    if (pos_ >= input_.size() || (input_[pos_] != '"' && input_[pos_] != '\'')) {
      return fail(event, "syntax error: value of attribute `" + std::string(attribute) + "` is not quoted");
    }
    char quote = input_[pos_++];
    // The value ends at the first matching quote, so the other kind of quote may appear inside it.
    // The value is stored raw, without decoding.
    std::size_t close = input_.find(quote, pos_);
    if (close == std::string_view::npos) {
      return fail(event,
                  "syntax error: value of attribute `" + std::string(attribute) + "` not closed before end of input");
    }
    std::string_view value = input_.substr(pos_, close - pos_);
    if (value.find('<') != std::string_view::npos) {
      return fail(event, "syntax error: `<` in the value of attribute `" + std::string(attribute) + "`");
    }
    attributes_.push_back({attribute, value});
    pos_ = close + 1;
  }
}

bool Tokenizer::check_repeated_attributes() {
  const auto n = attributes_.size();
  auto report = [&](std::string_view name) {
    failed_ = true;
    error_ = "ill-formed document: attribute `" + std::string(name) + "` repeated";
    return false;
  };
  // Up to 16 attributes are compared pairwise (at most 120 comparisons), and the later name of the
  // pair is reported. Larger tags sort a copy of the names, so the alphabetically first repeated
  // name is reported.
  if (n <= 16) {
    for (std::size_t i = 1; i < n; ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        if (attributes_[i].name == attributes_[j].name) return report(attributes_[i].name);
      }
    }
    return true;
  }
  std::vector<std::string_view> names;
  names.reserve(n);
  for (const auto& a : attributes_) names.push_back(a.name);
  std::sort(names.begin(), names.end());
  auto same = std::adjacent_find(names.begin(), names.end());
  return same == names.end() ? true : report(*same);
}

void Tokenizer::read_end_tag(Event& event) {
  pos_ += 2;
  std::string_view name = read_name();
  if (name.empty()) return fail(event, "syntax error: `</` not followed by a tag name");
  // White space is allowed before '>' but not between "</" and the name.
  skip_space();
  if (pos_ >= input_.size() || input_[pos_] != '>') {
    return fail(event, "syntax error: end tag `</" + std::string(name) + "` not closed by `>`");
  }
  ++pos_;
  if (open_.empty()) {
    return fail(event, std::string(ill_formed) + "end tag `</" + std::string(name) + ">` has no open element");
  }
  // The name is compared only with the innermost open element, and the error shows both the
  // expected and the found tag.
  if (open_.back() != name) {
    return fail(event, std::string(ill_formed) + "expected `</" + std::string(open_.back()) + ">`, found `</" +
                           std::string(name) + ">`");
  }
  open_.pop_back();
  event = Event{EventKind::end_tag, name, {}, false};
}

}  // namespace velmo::svn::xml
