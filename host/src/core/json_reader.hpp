#pragma once
// A strict JSON reader: exactly one value of any kind, surrounded only by tab, LF, CR and space;
// no byte-order mark; nesting up to 127 levels; integers without fraction or exponent become
// 64-bit integers when they fit; a repeated key keeps its last value. Errors name what went wrong
// and where: the line from 1, and the column as the count of that line's bytes up to and
// including the byte at fault (0 when the line has no byte yet).

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

namespace glsm::core {

struct JsonReadError {
  std::string description;  // e.g. "expected value"
  std::size_t line = 1;
  std::size_t column = 0;

  // "<description> at line <line> column <column>"
  std::string message() const;
};

using JsonReadResult = std::variant<nlohmann::json, JsonReadError>;

JsonReadResult readStrictJson(std::string_view text);

}  // namespace glsm::core
