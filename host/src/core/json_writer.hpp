#pragma once
// JSON text as the host writes it: strings in UTF-8 with only the mandatory escapes, integers as
// integers, other numbers in their shortest form that reads back to the same double.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace glsm::core {

// Two-space indentation, one member or element a line, "{}" and "[]" for empty ones, no final
// newline. Object members come in the order of the value's map: for nlohmann::json that is the
// ascending order of the keys' UTF-8 bytes.
std::string writePrettyJson(const nlohmann::json& value);

// No white space between tokens.
std::string writeCompactJson(const nlohmann::json& value);

// A JSON string literal (with its quotation marks) for UTF-8 text.
std::string jsonQuote(std::string_view text);

// The shortest round-trip form of a finite double, always with a fraction or an exponent
// ("25.0", "0.1", "1e100").
std::string formatDouble(double value);

}  // namespace glsm::core
