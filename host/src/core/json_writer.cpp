/*
 * Turns a JSON tree into text by recursion, appending to one output string. appendPretty and
 * appendCompact walk objects and arrays and differ only in white space; both leave keys to
 * appendQuoted and other values to appendScalar, so each token looks the same in either form.
 * Floating-point numbers go through formatDouble, which lays out the shortest digits itself.
 */
#include "core/json_writer.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace glsm::core {

namespace {

// Bytes from 0x20 up are copied as they are, apart from the quotation mark and the backslash. The
// encoding is not checked, so invalid UTF-8 would reach the output.
void appendQuoted(std::string& out, std::string_view text) {
  static const char* hex = "0123456789abcdef";
  out += '"';
  for (const char ch : text) {
    // Without the cast, bytes from 0x80 up could be negative and pass for control characters
    // below.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 0xF];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

void appendScalar(std::string& out, const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: out += "null"; break;
    case nlohmann::json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; break;
    case nlohmann::json::value_t::number_integer: out += std::to_string(value.get<std::int64_t>()); break;
    case nlohmann::json::value_t::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); break;
    case nlohmann::json::value_t::number_float: out += formatDouble(value.get<double>()); break;
    case nlohmann::json::value_t::string: appendQuoted(out, value.get_ref<const std::string&>()); break;
    default: out += "null"; break;  // binary and discarded values never come from the reader
  }
}

void appendIndent(std::string& out, int level) { out.append(static_cast<std::size_t>(level) * 2, ' '); }

// The caller has already placed the cursor where the value starts; level is the depth of that line
// and indents the closing bracket, while the contents go one deeper.
void appendPretty(std::string& out, const nlohmann::json& value, int level) {
  if (value.is_object()) {
    if (value.empty()) {
      out += "{}";
      return;
    }
    out += "{\n";
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
      // Written before each member but the first, so no comma trails the last one.
      if (!first) out += ",\n";
      first = false;
      appendIndent(out, level + 1);
      appendQuoted(out, it.key());
      out += ": ";
      appendPretty(out, it.value(), level + 1);
    }
    out += '\n';
    appendIndent(out, level);
    out += '}';
  } else if (value.is_array()) {
    if (value.empty()) {
      out += "[]";
      return;
    }
    out += "[\n";
    bool first = true;
    for (const auto& element : value) {
      if (!first) out += ",\n";
      first = false;
      appendIndent(out, level + 1);
      appendPretty(out, element, level + 1);
    }
    out += '\n';
    appendIndent(out, level);
    out += ']';
  } else {
    appendScalar(out, value);
  }
}

void appendCompact(std::string& out, const nlohmann::json& value) {
  if (value.is_object()) {
    out += '{';
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (!first) out += ',';
      first = false;
      appendQuoted(out, it.key());
      out += ':';
      appendCompact(out, it.value());
    }
    out += '}';
  } else if (value.is_array()) {
    out += '[';
    bool first = true;
    for (const auto& element : value) {
      if (!first) out += ',';
      first = false;
      appendCompact(out, element);
    }
    out += ']';
  } else {
    appendScalar(out, value);
  }
}

}  // namespace

std::string formatDouble(double value) {
  // JSON has no form for NaN or infinity.
  if (!std::isfinite(value)) return "null";
  // Shortest round-trip digits and decimal exponent, then laid out: plain decimals for
  // magnitudes from 1e-5 up to 1e16, scientific notation outside.
  char buf[64];
  // The longest such form of a double has 24 characters, so the buffer cannot run out.
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  std::string out;
  std::size_t pos = 0;
  if (sci[0] == '-') {
    out += '-';
    pos = 1;
  }
  const std::size_t ePos = sci.find('e');
  std::string digits;
  for (std::size_t k = pos; k < ePos; ++k) {
    if (sci[k] != '.') digits += sci[k];
  }
  // 25 arrives as "2.5e+01": digits "25", exponent 1, and kk becomes 2.
  const int exp10 = std::atoi(sci.c_str() + ePos + 1);  // value = d.ddd * 10^exp10
  const int length = static_cast<int>(digits.size());
  const int kk = exp10 + 1;  // position of the decimal point after the first kk digits
  if (digits == "0") {
    // The sign was written above, so negative zero comes out as -0.0.
    out += "0.0";
  } else if (kk >= length && kk <= 16) {
    out += digits;
    // 100 has digits "1" and kk 3, so two zeros are added: 100.0.
    out.append(static_cast<std::size_t>(kk - length), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    // 1234.5 has digits "12345" and kk 4, so the point goes after the fourth digit.
    out += digits.substr(0, static_cast<std::size_t>(kk));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    out += "0.";
    // 0.00001 has kk -4 and gets four zeros before its digit; 0.000001 has kk -5 and is written as
    // 1e-6 below.
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else {
    out += digits[0];
    if (length > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    // 1e16 has kk 17, which is past the plain range, so the exponent 16 is written.
    out += std::to_string(kk - 1);
  }
  return out;
}

std::string jsonQuote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  appendQuoted(out, text);
  return out;
}

std::string writePrettyJson(const nlohmann::json& value) {
  std::string out;
  appendPretty(out, value, 0);
  return out;
}

std::string writeCompactJson(const nlohmann::json& value) {
  std::string out;
  appendCompact(out, value);
  return out;
}

}  // namespace glsm::core
