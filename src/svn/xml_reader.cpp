// The record-filling layer over the tokenizer. An element offers its keys in document order:
// first its attributes ("@" + local name), then its content: each child element (its local name)
// and each run of character data ("$text"). A key that names no field is skipped; a field offered
// twice fails; required fields never offered fail at the element's end. Text is kept exactly as
// written, except in fields declared trimmed; white space between elements never becomes a value.
#include "svn/xml_reader.hpp"

#include <array>
#include <optional>
#include <type_traits>
#include <utility>

#include "svn/xml_text.hpp"
#include "svn/xml_tokenizer.hpp"

namespace velmo::svn::xml {
namespace {

template <class M>
constexpr bool is_required = !is_vector<M>::value && !is_optional<M>::value;

template <class R>
constexpr std::size_t field_count = std::tuple_size_v<decltype(Record<R>::fields)>;

// Calls `visit(field, index)` for the first field of R whose key satisfies `matches`.
// Yields -1 when no field matched, else what `visit` yielded (0 failure, 1 success).
template <class R, class Matches, class Visit>
int with_field(Matches&& matches, Visit&& visit) {
  int result = -1;
  std::size_t index = 0;
  std::apply(
      [&](const auto&... field) {
        ((result < 0 && matches(field.key) ? (result = visit(field, index) ? 1 : 0) : 0, ++index), ...);
      },
      Record<R>::fields);
  return result;
}

// The name without its prefix: everything after the first colon.
std::string_view local_name(std::string_view name) {
  std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool is_namespace_declaration(std::string_view name) { return name == "xmlns" || name.starts_with("xmlns:"); }

struct Piece {
  bool cdata;
  std::string_view text;
};

class Reader {
 public:
  explicit Reader(std::string_view text) : tokens_(text) {}

  template <class Doc>
  Result<Doc> read_document() {
    for (;;) {
      Event event = tokens_.next();
      switch (event.kind) {
        case EventKind::start_tag: {
          Doc doc;
          if (!read_record(doc, event.self_closing)) return std::unexpected(std::move(error_));
          return doc;
        }
        case EventKind::text:
        case EventKind::cdata:
          if (!stray_run(event, Record<Doc>::expecting)) return std::unexpected(std::move(error_));
          break;
        case EventKind::end_of_input:
          return std::unexpected("unexpected end of input: the document has no root element");
        default:
          return std::unexpected(tokens_.error());
      }
    }
  }

 private:
  bool fail(std::string text) {
    error_ = std::move(text);
    return false;
  }
  bool fail_tokens() { return fail(tokens_.error()); }
  static bool duplicate(std::string& error, std::string_view key) {
    error = "duplicate field `" + std::string(key) + "`";
    return false;
  }

  // Reads R from the element whose start tag was just consumed.
  template <class R>
  bool read_record(R& out, bool self_closing) {
    std::array<bool, field_count<R>> set{};

    for (const Attribute& attribute : tokens_.attributes()) {
      if (is_namespace_declaration(attribute.name)) continue;  // its key never names a field
      std::string_view local = local_name(attribute.name);
      int r = with_field<R>(
          [&](std::string_view key) {
            return key.size() == local.size() + 1 && key[0] == '@' && key.substr(1) == local;
          },
          [&](const auto& field, std::size_t index) {
            if (set[index]) return duplicate(error_, field.key);
            set[index] = true;
            return read_attribute(out.*field.member, attribute.raw_value);
          });
      if (r == 0) return false;
    }

    if (!self_closing) {
      for (bool open = true; open;) {
        Event event = tokens_.next();
        switch (event.kind) {
          case EventKind::start_tag: {
            std::string_view local = local_name(event.name);
            int r = with_field<R>([&](std::string_view key) { return key == local && key[0] != '@'; },
                                  [&](const auto& field, std::size_t index) {
                                    if (set[index]) return duplicate(error_, field.key);
                                    set[index] = true;
                                    return read_child(out.*field.member, event, field.trimmed);
                                  });
            if (r == 0) return false;
            if (r < 0 && !event.self_closing && !tokens_.skip_element()) return fail_tokens();
            break;
          }
          case EventKind::text:
          case EventKind::cdata: {
            if (!collect_run(event)) return false;
            // A run that names no field is dropped unread; one that a trimmed field would take
            // and that is only white space yields no key.
            int r = with_field<R>([](std::string_view key) { return key == "$text"; },
                                  [&](const auto& field, std::size_t index) {
                                    if (field.trimmed && trim_run()) return true;
                                    if (set[index]) return duplicate(error_, field.key);
                                    set[index] = true;
                                    return read_run(out.*field.member);
                                  });
            if (r == 0) return false;
            break;
          }
          case EventKind::end_tag:
            open = false;
            break;
          default:
            return fail_tokens();
        }
      }
    }

    return settle(out, set);
  }

  // Settles what was never offered: lists stay empty, optional fields without value, and the
  // first required field in declaration order fails.
  template <class R, std::size_t N>
  bool settle(R& out, const std::array<bool, N>& set) {
    bool ok = true;
    std::size_t index = 0;
    std::apply(
        [&](const auto&... field) {
          ((ok && !set[index] && is_required<std::remove_cvref_t<decltype(out.*field.member)>>
                ? (ok = fail("missing field `" + std::string(field.key) + "`"))
                : false,
            ++index),
           ...);
        },
        Record<R>::fields);
    return ok;
  }

  // The three ways a field is read; each is instantiated for every field of a record, so the
  // branches that a field's key never reaches fall through to a failure.
  template <class M>
  bool read_attribute(M& out, std::string_view raw) {
    if constexpr (std::is_same_v<M, std::string>) {
      return decode(raw, out);
    } else if constexpr (std::is_same_v<M, std::optional<std::string>>) {
      return decode(raw, out.emplace());
    } else if constexpr (std::is_same_v<M, uint64_t>) {
      return parse_number(raw, out, error_);
    } else {
      return fail("a record cannot be read from an attribute");
    }
  }

  template <class M>
  bool read_child(M& out, const Event& event, bool trimmed) {
    if constexpr (std::is_same_v<M, std::string>) {
      return read_text_child(out, event.self_closing, trimmed);
    } else if constexpr (std::is_same_v<M, std::optional<std::string>>) {
      return read_text_child(out.emplace(), event.self_closing, trimmed);
    } else if constexpr (is_vector<M>::value) {
      return read_list(out, event.name, event.self_closing);
    } else if constexpr (is_optional<M>::value) {
      return read_record(out.emplace(), event.self_closing);
    } else if constexpr (std::is_class_v<M>) {
      return read_record(out, event.self_closing);
    } else {
      return fail("a number cannot be read from an element");
    }
  }

  template <class M>
  bool read_run(M& out) {
    if constexpr (std::is_same_v<M, std::string>) {
      return build_run(out);
    } else if constexpr (std::is_same_v<M, std::optional<std::string>>) {
      return build_run(out.emplace());
    } else {
      return fail("element text is read only into a text");
    }
  }

  // A list: the first item's element was just consumed; items go on while the next start tag has
  // the same written name. Character data between items is an item that is not a record.
  template <class T>
  bool read_list(std::vector<T>& out, std::string_view tag, bool self_closing) {
    if (!read_record(out.emplace_back(), self_closing)) return false;
    for (;;) {
      const Event& next = tokens_.peek();
      if (next.kind == EventKind::start_tag && next.name == tag) {
        bool closes = next.self_closing;
        tokens_.next();
        if (!read_record(out.emplace_back(), closes)) return false;
      } else if (next.kind == EventKind::text || next.kind == EventKind::cdata) {
        Event event = tokens_.next();
        if (!stray_run(event, Record<T>::expecting)) return false;
      } else if (next.kind == EventKind::error) {
        return fail_tokens();
      } else {
        return true;
      }
    }
  }

  // A run of character data where a record is expected: fine when it is only the white space
  // between elements, else a type error.
  bool stray_run(const Event& first, std::string_view expecting) {
    if (!collect_run(first)) return false;
    if (trim_run()) return true;
    std::string text;
    if (!build_run(text)) return false;
    return fail("invalid type: string " + quoted_for_error(text) + ", expected " + std::string(expecting));
  }

  // The text of a child read as a text value: character data and CDATA only.
  bool read_text_child(std::string& out, bool self_closing, bool trimmed) {
    if (self_closing) return true;
    pieces_.clear();
    for (;;) {
      Event event = tokens_.next();
      switch (event.kind) {
        case EventKind::text:
          pieces_.push_back({false, event.text});
          break;
        case EventKind::cdata:
          pieces_.push_back({true, event.text});
          break;
        case EventKind::start_tag:
          return fail("unexpected start tag \"" + std::string(event.name) + "\" inside an element read as text");
        case EventKind::end_tag:
          if (trimmed) trim_run();
          return build_run(out);
        default:
          return fail_tokens();
      }
    }
  }

  // Gathers the pieces of the run that begins with `first`, up to the next tag, untrimmed.
  bool collect_run(const Event& first) {
    pieces_.clear();
    pieces_.push_back({first.kind == EventKind::cdata, first.text});
    for (;;) {
      const Event& next = tokens_.peek();
      if (next.kind == EventKind::text || next.kind == EventKind::cdata) {
        pieces_.push_back({next.kind == EventKind::cdata, next.text});
        tokens_.next();
      } else if (next.kind == EventKind::error) {
        return fail_tokens();
      } else {
        break;
      }
    }
    return true;
  }

  // Trims the run: character data loses its white space only where no CDATA section of the run
  // touches it. True when nothing is left, so the run vanishes.
  bool trim_run() {
    if (pieces_.empty()) return true;
    if (!pieces_.front().cdata) pieces_.front().text = trim_leading_xml_space(pieces_.front().text);
    if (!pieces_.back().cdata) pieces_.back().text = trim_trailing_xml_space(pieces_.back().text);
    for (const Piece& piece : pieces_) {
      if (piece.cdata || !piece.text.empty()) return false;
    }
    return true;
  }

  bool build_run(std::string& out) {
    out.clear();
    if (pieces_.size() == 1 && !pieces_[0].cdata && pieces_[0].text.find('&') == std::string_view::npos) {
      out.assign(pieces_[0].text);
      return true;
    }
    for (const Piece& piece : pieces_) {
      if (piece.cdata) {
        out.append(piece.text);
      } else if (!append_decoded(piece.text, out, error_)) {
        return false;
      }
    }
    return true;
  }

  bool decode(std::string_view raw, std::string& out) {
    if (raw.find('&') == std::string_view::npos) {
      out.assign(raw);
      return true;
    }
    out.clear();
    return append_decoded(raw, out, error_);
  }

  Tokenizer tokens_;
  std::string error_;
  std::vector<Piece> pieces_;
};

}  // namespace

template <class Doc>
Result<Doc> parse_svn_xml(std::string_view text) {
  return Reader(text).read_document<Doc>();
}

template Result<StatusXml> parse_svn_xml<StatusXml>(std::string_view);
template Result<InfoXml> parse_svn_xml<InfoXml>(std::string_view);
template Result<InfoListXml> parse_svn_xml<InfoListXml>(std::string_view);
template Result<ListsXml> parse_svn_xml<ListsXml>(std::string_view);
template Result<LogXml> parse_svn_xml<LogXml>(std::string_view);
template Result<BlameXml> parse_svn_xml<BlameXml>(std::string_view);
template Result<PropsXml> parse_svn_xml<PropsXml>(std::string_view);
template Result<PropgetXml> parse_svn_xml<PropgetXml>(std::string_view);

}  // namespace velmo::svn::xml
