#pragma once
// A pull tokenizer for the XML that svn writes: start and end tags, character data and CDATA
// sections, read in one pass over a text held in memory. It checks well-formedness as it goes
// (names, attribute syntax, repeated attributes, matching end tags) but decodes nothing and
// normalises nothing: values come out exactly as written. Comments, processing instructions,
// the XML declaration and a document type declaration are passed over.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::svn::xml {

struct Attribute {
  std::string_view name;       // as written, prefix included
  std::string_view raw_value;  // between the quotes, references not decoded
};

enum class EventKind { start_tag, end_tag, text, cdata, end_of_input, error };

struct Event {
  EventKind kind = EventKind::end_of_input;
  std::string_view name;      // tags: the written name
  std::string_view text;      // text: character data as written; cdata: the section's content
  bool self_closing = false;  // start tags written as <name/>
};

class Tokenizer {
 public:
  explicit Tokenizer(std::string_view input);

  // The next event, consumed. After an error every further call yields the error again.
  Event next();
  // The next event, left in place for the following next().
  const Event& peek();
  // The attributes of the start tag most recently returned by next() or peek().
  std::span<const Attribute> attributes() const { return attributes_; }
  // After next() returned a start tag that is not self-closing: consumes everything up to and
  // including its matching end tag. False on an error.
  bool skip_element();
  // The description of the first fault, once an error event was produced.
  const std::string& error() const { return error_; }

 private:
  void read(Event& event);
  void read_markup(Event& event);
  void read_start_tag(Event& event);
  void read_end_tag(Event& event);
  bool skip_past(std::size_t opening, std::string_view terminator, std::string_view what);
  bool skip_doctype();
  bool check_repeated_attributes();
  std::string_view read_name();
  void skip_space();
  void fail(Event& event, std::string text);

  std::string_view input_;
  std::size_t pos_ = 0;
  std::vector<std::string_view> open_;  // names of the open elements, innermost last
  std::vector<Attribute> attributes_;
  Event peeked_;
  bool has_peeked_ = false;
  bool failed_ = false;
  std::string error_;
};

}  // namespace velmo::svn::xml
