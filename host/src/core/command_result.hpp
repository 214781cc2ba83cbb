#pragma once
// The answer of one host command: a JSON value for the page, or one error text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glsm::core {

struct CommandResult {
  bool ok = true;
  // ok: the answer as JSON text ("null", "true", "\"text\"", "{...}").
  // not ok: the error text itself (not JSON); the page's call rejects with it.
  std::string payload = "null";

  static CommandResult null();
  static CommandResult json(std::string jsonText);
  static CommandResult failure(std::string errorText);
  static CommandResult text(std::string_view utf8);
  static CommandResult optionalText(const std::optional<std::string>& utf8);
  static CommandResult boolean(bool value);
  static CommandResult integer(std::int64_t value);
  static CommandResult textList(const std::vector<std::string>& items);
};

// Result records, each one compact JSON object with its keys in this order.
struct OpenedFile {
  std::string path;
  std::string content;
  // Invalid UTF-8 sequences of the file that the content holds as U+FFFD; sent only when there were any.
  std::size_t invalidUtf8Sequences = 0;
};
struct SystemFontEntry {
  std::string family_name;
  std::string file_name;
  std::string path;
  std::string face_family;          // the family in the file's name table; empty when unreadable
  bool face_drawn_by_name = false;  // drawing by face_family gives this very face
};
struct CachedFont {
  std::string path;
  std::string file_name;
};

std::string toJson(const OpenedFile& record);
std::string toJson(const SystemFontEntry& record);
std::string toJson(const CachedFont& record);
std::string toJson(const std::vector<SystemFontEntry>& records);

}  // namespace glsm::core
