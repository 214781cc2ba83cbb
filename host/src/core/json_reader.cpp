/*
 * Parses one JSON text by recursive descent into a value or an error with its place. parseValue
 * looks at the first byte and hands over to the parser for that kind; arrays and objects call it
 * back for their contents. The parsers share a cursor that only moves forward, a depth counter and
 * a failure slot. A parser that fails fills the slot and returns false, and its callers pass that
 * straight up to run, which only then works out line and column.
 */
#include "core/json_reader.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>

#include "core/utf8_text.hpp"

namespace glsm::core {

std::string JsonReadError::message() const {
  return description + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

namespace {

// For a well-formed number a double cannot hold: whether it is too large (else too small), from the
// place of its first significant digit and its exponent.
bool isTooLargeForDouble(std::string_view text) {
  // from_chars reports too large and too small alike, so the order of magnitude decides. 1e400 has
  // its first significant digit at 0 and its point at 1: 1 + 400 is above 0, too large. 0.001e-400
  // gives (1 - 3) - 400, too small.
  std::size_t i = text.front() == '-' ? 1 : 0;
  long long digits = 0, point = -1, firstSignificant = -1;
  for (; i < text.size() && (text[i] == '.' || (text[i] >= '0' && text[i] <= '9')); ++i) {
    if (text[i] == '.') {
      point = digits;
      continue;
    }
    if (text[i] != '0' && firstSignificant < 0) firstSignificant = digits;
    ++digits;
  }
  if (firstSignificant < 0) return false;
  if (point < 0) point = digits;
  long long exponent = 0;
  bool negative = false;
  if (i < text.size()) {
    ++i;  // the 'e'
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    // The cap keeps a long run of exponent digits from overflowing the sum.
    for (; i < text.size(); ++i) exponent = std::min(exponent * 10 + (text[i] - '0'), 1000000000LL);
  }
  return (point - firstSignificant) + (negative ? -exponent : exponent) > 0;
}

constexpr int kDepthLimit = 128;  // the 128th nested level fails

struct Failure {
  const char* description;
  std::size_t prefix;  // the error's position: the bytes [0, prefix) counted
};

// Keeps a view of the text, which must outlive the reader. An object serves for one run, since
// cursor, depth and failure are not reset.
class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  JsonReadResult run() {
    nlohmann::json value;
    // Every false return goes through fail or peekFail, so failure_ is set when it is read here. A
    // new parser has to keep to that.
    if (!parseValue(value) || !expectEnd()) return toError(*failure_);
    return value;
  }

 private:
  // --- positions: "error" counts the bytes consumed, "peek error" also the byte looked at.
  bool fail(const char* description) {
    failure_ = Failure{description, i_};
    return false;
  }
  bool peekFail(const char* description) {
    // At the end of the text there is no byte to look at, so the count stops at its size.
    failure_ = Failure{description, std::min(i_ + 1, s_.size())};
    return false;
  }

  JsonReadError toError(const Failure& f) const {
    JsonReadError e;
    e.description = f.description;
    e.line = 1;
    e.column = 0;
    for (std::size_t k = 0; k < f.prefix; ++k) {
      if (s_[k] == '\n') {
        ++e.line;
        e.column = 0;
      } else {
        ++e.column;
      }
    }
    return e;
  }

  bool atEnd() const { return i_ >= s_.size(); }
  // Needs atEnd to be false. The cast keeps bytes from 0x80 up from comparing as negative, which
  // would make them look like control characters in parseString.
  unsigned char peek() const { return static_cast<unsigned char>(s_[i_]); }

  // Skips white space; answers whether a byte follows.
  bool skipWhitespace() {
    while (!atEnd()) {
      const unsigned char c = peek();
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return true;
      ++i_;
    }
    return false;
  }

  bool expectEnd() {
    if (skipWhitespace()) return peekFail("trailing characters");
    return true;
  }

  bool parseValue(nlohmann::json& out) {
    if (!skipWhitespace()) return peekFail("EOF while parsing a value");
    switch (peek()) {
      case 'n':
        ++i_;
        if (!parseIdent("ull")) return false;
        out = nullptr;
        return true;
      case 't':
        ++i_;
        if (!parseIdent("rue")) return false;
        out = true;
        return true;
      case 'f':
        ++i_;
        if (!parseIdent("alse")) return false;
        out = false;
        return true;
      case '-':
        ++i_;
        return parseNumber(false, out);
      case '"': {
        ++i_;
        std::string text;
        if (!parseString(text)) return false;
        out = std::move(text);
        return true;
      }
      case '[':
        // Arrays and objects are entered with their bracket still unread, so a depth error can
        // count it as the byte looked at.
        return parseArray(out);
      case '{':
        return parseObject(out);
      default:
        if (peek() >= '0' && peek() <= '9') return parseNumber(true, out);
        return peekFail("expected value");
    }
  }

  bool parseIdent(const char* rest) {
    for (const char* p = rest; *p; ++p) {
      if (atEnd()) return fail("EOF while parsing a value");
      // Consumed before it is compared, so the position includes the wrong letter: "nulx" fails at
      // column 4.
      const char c = s_[i_++];
      if (c != *p) return fail("expected ident");
    }
    return true;
  }

  bool enter() {
    // The counter starts at 128: the 127th open level leaves 1, the next reaches 0 and fails.
    // Levels are given back only on success, because a failure ends the whole parse.
    if (--depth_ == 0) return peekFail("recursion limit exceeded");
    return true;
  }

  bool parseArray(nlohmann::json& out) {
    if (!enter()) return false;
    ++i_;  // '['
    out = nlohmann::json::array();
    bool first = true;
    for (;;) {
      if (!skipWhitespace()) return peekFail("EOF while parsing a list");
      if (peek() == ']') {
        ++i_;
        break;
      }
      if (!first) {
        if (peek() != ',') return peekFail("expected `,` or `]`");
        ++i_;
        if (!skipWhitespace()) return peekFail("EOF while parsing a value");
        // A comma was just read, so this bracket does not close the list. Without the check
        // parseValue would report "expected value" instead.
        if (peek() == ']') return peekFail("trailing comma");
      }
      first = false;
      nlohmann::json element;
      if (!parseValue(element)) return false;
      out.push_back(std::move(element));
    }
    ++depth_;
    return true;
  }

  bool parseObject(nlohmann::json& out) {
    if (!enter()) return false;
    ++i_;  // '{'
    out = nlohmann::json::object();
    bool first = true;
    for (;;) {
      if (!skipWhitespace()) return peekFail("EOF while parsing an object");
      if (peek() == '}') {
        ++i_;
        break;
      }
      if (!first) {
        if (peek() != ',') return peekFail("expected `,` or `}`");
        ++i_;
        if (!skipWhitespace()) return peekFail("EOF while parsing a value");
        if (peek() == '}') return peekFail("trailing comma");
      }
      first = false;
      // Reached with white space skipped, both for the first member and after a comma.
      if (peek() != '"') return peekFail("key must be a string");
      ++i_;
      std::string key;
      if (!parseString(key)) return false;
      if (!skipWhitespace()) return peekFail("EOF while parsing an object");
      if (peek() != ':') return peekFail("expected `:`");
      ++i_;
      nlohmann::json value;
      if (!parseValue(value)) return false;
      out[key] = std::move(value);  // a repeated key keeps its last value
    }
    ++depth_;
    return true;
  }

  static int hexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  bool readHex4(std::uint16_t& out) {
    // Too few bytes left: the cursor moves to the end so that the error is placed there.
    if (s_.size() - i_ < 4) {
      i_ = s_.size();
      return fail("EOF while parsing a string");
    }
    int value = 0;
    bool ok = true;
    for (int k = 0; k < 4; ++k) {
      const int h = hexValue(static_cast<unsigned char>(s_[i_ + k]));
      if (h < 0) ok = false;
      value = value * 16 + (h < 0 ? 0 : h);
    }
    // All four bytes are consumed before a bad digit is reported, so the error's position is the
    // end of the group, whichever digit was wrong.
    i_ += 4;
    if (!ok) return fail("invalid escape");
    out = static_cast<std::uint16_t>(value);
    return true;
  }

  bool parseEscape(std::string& out) {
    if (atEnd()) return fail("EOF while parsing a string");
    const char c = s_[i_++];
    switch (c) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': break;
      default: return fail("invalid escape");
    }
    std::uint16_t n1 = 0;
    if (!readHex4(n1)) return false;
    if (n1 >= 0xDC00 && n1 <= 0xDFFF) return fail("lone leading surrogate in hex escape");
    if (n1 < 0xD800 || n1 > 0xDBFF) {
      appendUtf8(out, n1);
      return true;
    }
    if (atEnd()) return peekFail("EOF while parsing a string");
    if (s_[i_] != '\\') {
      ++i_;
      return fail("unexpected end of hex escape");
    }
    ++i_;
    if (atEnd()) return peekFail("EOF while parsing a string");
    if (s_[i_] != 'u') {
      ++i_;
      return fail("unexpected end of hex escape");
    }
    ++i_;
    std::uint16_t n2 = 0;
    if (!readHex4(n2)) return false;
    if (n2 < 0xDC00 || n2 > 0xDFFF) return fail("lone leading surrogate in hex escape");
    // Each half carries ten bits: D83D and DE00 give 0x3D and 0x200, joined to 0xF600, and adding
    // 0x10000 makes 0x1F600.
    const char32_t cp = ((static_cast<char32_t>(n1 - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000;
    if (cp > 0x10FFFF) return fail("invalid unicode code point");
    appendUtf8(out, cp);
    return true;
  }

  // Starts after the opening quotation mark and consumes the closing one. Runs of plain bytes are
  // copied in one piece; an escape or the end of the string interrupts them.
  bool parseString(std::string& out) {
    for (;;) {
      const std::size_t start = i_;
      while (!atEnd()) {
        const unsigned char c = peek();
        if (c == '"' || c == '\\' || c < 0x20) break;
        ++i_;
      }
      out.append(s_.substr(start, i_ - start));
      if (atEnd()) return fail("EOF while parsing a string");
      const unsigned char c = peek();
      ++i_;
      if (c == '"') break;
      if (c == '\\') {
        if (!parseEscape(out)) return false;
        continue;
      }
      return fail("control character (\\u0000-\\u001F) found while parsing a string");
    }
    // Runs after the closing quotation mark was consumed, so an encoding error is placed there and
    // not at the bad byte.
    if (!isValidUtf8(out)) {
      // The text handed in is valid UTF-8 everywhere the host builds it; bytes that are not
      // cannot form a string value.
      return fail("invalid unicode code point");
    }
    return true;
  }

  bool isDigitAt(std::size_t k) const { return k < s_.size() && s_[k] >= '0' && s_[k] <= '9'; }

  bool parseNumber(bool positive, nlohmann::json& out) {
    // parseValue has already consumed a minus sign; stepping back one byte puts it into the text
    // that is converted below.
    const std::size_t numberStart = positive ? i_ : i_ - 1;
    if (atEnd()) return fail("EOF while parsing a value");
    const char first = s_[i_++];
    if (first == '0') {
      // A leading 0 stands alone: 01 fails, while 0.5 and 0e1 go on.
      if (isDigitAt(i_)) return peekFail("invalid number");
    } else if (first >= '1' && first <= '9') {
      while (isDigitAt(i_)) ++i_;
    } else {
      return fail("invalid number");
    }
    bool isFloat = false;
    if (!atEnd() && s_[i_] == '.') {
      isFloat = true;
      ++i_;
      // At least one digit must follow the point, so "1." fails.
      if (!isDigitAt(i_)) return peekFail("invalid number");
      while (isDigitAt(i_)) ++i_;
    }
    if (!atEnd() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      isFloat = true;
      ++i_;
      if (!atEnd() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (atEnd()) return fail("invalid number");
      if (!isDigitAt(i_)) {
        // Consumes the wrong byte so that fail counts it in the position.
        ++i_;
        return fail("invalid number");
      }
      while (isDigitAt(i_)) ++i_;
    }
    const std::string_view text = s_.substr(numberStart, i_ - numberStart);
    if (!isFloat) {
      if (positive) {
        // A value that does not fit falls through to the double: 18446744073709551615 stays an
        // integer, one more becomes a double.
        std::uint64_t value = 0;
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec == std::errc() && ptr == text.data() + text.size()) {
          out = value;
          return true;
        }
      } else if (text != "-0") {  // -0 has no integer form; it stays the double -0.0
        std::int64_t value = 0;
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec == std::errc() && ptr == text.data() + text.size()) {
          out = value;
          return true;
        }
      }
    }
    // Too large for 64 bits, or a fraction or exponent: a double, correctly rounded.
    // from_chars reads the same in every locale: the application's must not change the decimal point.
    double value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range) {
      // 1e400 fails here, while 1e-400 becomes 0.0 and -1e-400 becomes -0.0.
      if (isTooLargeForDouble(text)) return fail("number out of range");
      value = text.front() == '-' ? -0.0 : 0.0;  // too small: it rounds to zero
    } else if (ec != std::errc() || ptr != text.data() + text.size() || std::isinf(value)) {
      return fail("number out of range");
    }
    out = value;
    return true;
  }

  std::string_view s_;
  std::size_t i_ = 0;
  int depth_ = kDepthLimit;
  std::optional<Failure> failure_;
};

}  // namespace

// The result owns its strings, so the text is needed only during the call.
JsonReadResult readStrictJson(std::string_view text) { return Reader(text).run(); }

}  // namespace glsm::core
