#pragma once
// Writes a record read from svn XML as one compact line, field keys in declaration order, so a
// test can compare a whole record tree with one expected text. Absent values are written as -.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "svn/xml_records.hpp"

namespace velmo::svn::xml::testing {

template <class R>
std::string dump(const R& record);

template <class T>
std::string dump_value(const T& value) {
  if constexpr (std::is_same_v<T, std::string>) {
    return "\"" + value + "\"";
  } else if constexpr (std::is_same_v<T, uint64_t>) {
    return std::to_string(value);
  } else if constexpr (is_optional<T>::value) {
    return value ? dump_value(*value) : std::string("-");
  } else if constexpr (is_vector<T>::value) {
    std::string out = "[";
    for (const auto& item : value) out += (out.size() > 1 ? "," : "") + dump(item);
    return out + "]";
  } else {
    return dump(value);
  }
}

template <class R>
std::string dump(const R& record) {
  std::string out = "{";
  std::apply(
      [&](const auto&... field) {
        ((out += (out.size() > 1 ? " " : "") + std::string(field.key) + "=" + dump_value(record.*field.member)), ...);
      },
      Record<R>::fields);
  return out + "}";
}

}  // namespace velmo::svn::xml::testing
