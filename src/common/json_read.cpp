#include "common/json_read.hpp"

#include <algorithm>
#include <vector>

namespace velmo::common {

using nlohmann::json;

namespace {

// A binary value never comes out of JSON text, so this subtype can only mean such an integer.
constexpr std::uint64_t big_integer_subtype = 0x6269;  // "bi"

bool is_written_as_integer(std::string_view lexeme) {
  if (lexeme.starts_with('-')) lexeme.remove_prefix(1);
  return !lexeme.empty() && std::all_of(lexeme.begin(), lexeme.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Builds the value from the reader's events through its public event interface: each value goes
// into the innermost open array or object (an object's repeated key keeps the last value), and an
// integer beyond 64 bits is kept with its digits. No recursion: the open containers are a stack.
class Builder final : public nlohmann::json_sax<json> {
 public:
  explicit Builder(json& root) : root_(root) {}

  bool null() override { return place(nullptr); }
  bool boolean(bool value) override { return place(value); }
  bool number_integer(number_integer_t value) override { return place(value); }
  bool number_unsigned(number_unsigned_t value) override { return place(value); }
  bool number_float(number_float_t value, const string_t& lexeme) override {
    if (!is_written_as_integer(lexeme)) return place(value);
    return place(json::binary(std::vector<std::uint8_t>(lexeme.begin(), lexeme.end()), big_integer_subtype));
  }
  bool string(string_t& value) override { return place(std::move(value)); }
  bool binary(binary_t& value) override { return place(json::binary(std::move(value))); }
  bool start_object(std::size_t) override {
    open_.push_back(place_container(json::object()));
    return true;
  }
  bool key(string_t& name) override {
    member_ = &(*open_.back())[name];
    return true;
  }
  bool end_object() override {
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override {
    open_.push_back(place_container(json::array()));
    return true;
  }
  bool end_array() override {
    open_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const json::exception&) override { return false; }

 private:
  // Where the next value goes: the root, the end of the open array, or the member of the last key.
  json* place_container(json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    if (open_.back()->is_array()) {
      open_.back()->push_back(std::move(value));
      return &open_.back()->back();
    }
    *member_ = std::move(value);
    return member_;
  }
  bool place(json value) {
    place_container(std::move(value));
    return true;
  }

  json& root_;
  std::vector<json*> open_;
  json* member_ = nullptr;
};

}  // namespace

json parse_json_text(std::string_view text) {
  // JSON text never holds a raw NUL (inside a string it must be escaped), and the reader would stop
  // at one and take what came before it as the whole text.
  if (text.find('\0') != std::string_view::npos) return json(json::value_t::discarded);
  json value;
  Builder builder(value);
  if (!json::sax_parse(text, &builder, json::input_format_t::json, /*strict=*/true, /*ignore_comments=*/false))
    return json(json::value_t::discarded);
  return value;
}

std::optional<std::string_view> big_integer_digits(const json& value) {
  if (!value.is_binary()) return std::nullopt;
  const auto& bytes = value.get_binary();
  if (!bytes.has_subtype() || bytes.subtype() != big_integer_subtype) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace velmo::common
