/*
 * Builds command answers and serialises the result records to compact JSON by joining strings.
 * Successful answers carry JSON text and failures carry plain text, so the factories differ mainly
 * in whether they quote their input. The toJson overloads return bare text, which becomes an
 * answer once passed to CommandResult::json.
 */
#include "core/command_result.hpp"

#include "core/command_hooks.hpp"
#include "core/json_writer.hpp"

namespace glsm::core {

CommandResult CommandResult::null() { return {true, "null"}; }
// The text is taken as it is, without a check, so the caller must pass complete, valid JSON.
CommandResult CommandResult::json(std::string jsonText) { return {true, std::move(jsonText)}; }
CommandResult CommandResult::failure(std::string errorText) { return {false, std::move(errorText)}; }
CommandResult CommandResult::text(std::string_view utf8) { return {true, jsonQuote(utf8)}; }
// Keeps absence apart from emptiness: no value answers null, an empty string answers "".
CommandResult CommandResult::optionalText(const std::optional<std::string>& utf8) {
  return utf8 ? text(*utf8) : null();
}
CommandResult CommandResult::boolean(bool value) { return {true, value ? "true" : "false"}; }
CommandResult CommandResult::integer(std::int64_t value) { return {true, std::to_string(value)}; }
CommandResult CommandResult::textList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The comma goes before every item but the first, so no items give [] and a, b give ["a","b"].
    if (i) out += ',';
    out += jsonQuote(items[i]);
  }
  out += ']';
  return {true, std::move(out)};
}

std::string toJson(const OpenedFile& r) {
  std::string out = "{\"path\":" + jsonQuote(r.path) + ",\"content\":" + jsonQuote(r.content);
  // At zero the key is left out altogether, so a reader must treat its absence as none.
  if (r.invalidUtf8Sequences > 0) out += ",\"invalidUtf8Sequences\":" + std::to_string(r.invalidUtf8Sequences);
  return out + "}";
}
// face_family and face_drawn_by_name appear together or not at all: with an empty family the flag
// is dropped even if it is true.
std::string toJson(const SystemFontEntry& r) {
  return "{\"family_name\":" + jsonQuote(r.family_name) + ",\"file_name\":" + jsonQuote(r.file_name) +
         ",\"path\":" + jsonQuote(r.path) +
         (r.face_family.empty() ? std::string()
                                : ",\"face_family\":" + jsonQuote(r.face_family) +
                                      ",\"face_drawn_by_name\":" + (r.face_drawn_by_name ? "true" : "false")) +
         "}";
}
std::string toJson(const CachedFont& r) {
  return "{\"path\":" + jsonQuote(r.path) + ",\"file_name\":" + jsonQuote(r.file_name) + "}";
}
std::string toJson(const std::vector<SystemFontEntry>& records) {
  std::string out = "[";
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i) out += ',';
    out += toJson(records[i]);
  }
  out += ']';
  return out;
}

// Shared by the dispatcher for every empty hook, so the wording stays the same across commands.
CommandResult unavailableCommand(const std::string& command) {
  return CommandResult::failure("command `" + command + "` is not available in this build");
}

}  // namespace glsm::core
