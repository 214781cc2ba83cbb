/*
 * Turns a command name and its JSON argument text into a call of the matching body.
 * dispatchCommand finds the name in the table, reads the JSON, has decodeArgs check each declared
 * argument, and passes the decoded values to run, which picks the body by name. A failure at any
 * of these steps returns an error answer before a body is called. The table and run must agree: a
 * command needs an entry in one and a branch in the other, with the same argument keys and
 * matching types.
 */
#include "core/dispatch.hpp"

#include "core/document_commands.hpp"
#include "core/font_commands.hpp"
#include "core/json_reader.hpp"
#include "core/json_writer.hpp"
#include "core/recovery_commands.hpp"
#include "core/settings_commands.hpp"
#include "core/small_commands.hpp"

namespace glsm::core {

namespace {

using T = ArgType;

// How a JSON value is named in a type error.
std::string describe(const nlohmann::json& v) {
  // Scalars are named with their value and containers only by kind, so a large array or object
  // does not fill the error text. Signed and unsigned numbers are both called "integer", since the
  // difference lies only in how the library stores them.
  switch (v.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case nlohmann::json::value_t::number_integer: return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    case nlohmann::json::value_t::number_unsigned: return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + formatDouble(v.get<double>()) + "`";
    case nlohmann::json::value_t::string: return "string " + jsonQuote(v.get_ref<const std::string&>());
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    // Covers the library's remaining kinds, such as binary values, which have no name of their own
    // here.
    default: return "value";
  }
}

// For a boolean where text is wanted this gives: invalid type: boolean `true`, expected a string.
std::string invalidType(const nlohmann::json& v, const char* expected) {
  return "invalid type: " + describe(v) + ", expected " + expected;
}

// An integer within [0, max], or the decoder's reason.
std::variant<std::uint32_t, std::string> decodeInteger(const nlohmann::json& v, std::uint64_t max, const char* name) {
  // Must come before the is_number_integer test, which is true for unsigned values as well; a
  // number above the int64 range would otherwise be read through a signed type.
  if (v.is_number_unsigned()) {
    const auto n = v.get<std::uint64_t>();
    // A number of the right kind but out of range says "invalid value", not "invalid type": 300
    // for a u8 gives: invalid value: integer `300`, expected u8.
    if (n > max) return "invalid value: " + describe(v) + ", expected " + name;
    return static_cast<std::uint32_t>(n);
  }
  // Reached for numbers stored as signed, typically negative ones. A non-negative value stored
  // this way is still accepted if it fits.
  if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    if (n < 0 || static_cast<std::uint64_t>(n) > max) return "invalid value: " + describe(v) + ", expected " + name;
    return static_cast<std::uint32_t>(n);
  }
  // Floating point numbers end up here too, even whole ones: 3.0 is refused and not converted to
  // 3.
  return invalidType(v, name);
}

// v may be null only for OptionalText; the other cases dereference it at once, and decodeArgs
// keeps that rule by rejecting a missing required key first. The answer holds either the value or
// the reason for refusal, without the argument's name, which the caller puts in front.
std::variant<ArgValue, std::string> decodeOne(ArgType type, const nlohmann::json* v) {
  switch (type) {
    case T::Text:
      // The explicit ArgValue matters: a bare std::string would select the result's error
      // alternative, and the decoded text would be reported as a failure.
      if (v->is_string()) return ArgValue(v->get<std::string>());
      return invalidType(*v, "a string");
    case T::OptionalText:
      // A missing key and an explicit JSON null both decode to an empty optional, so a body cannot
      // tell them apart.
      if (!v || v->is_null()) return ArgValue(std::optional<std::string>());
      // Stored as an optional even when text is present, because optionalText() reads that
      // alternative and would throw on a plain string.
      if (v->is_string()) return ArgValue(std::optional<std::string>(v->get<std::string>()));
      return invalidType(*v, "a string");
    case T::Boolean:
      if (v->is_boolean()) return ArgValue(v->get<bool>());
      return invalidType(*v, "a boolean");
    case T::SmallInteger: {
      // Range 0 to 255, yet stored as a 32-bit number, so both integer types are read back through
      // number().
      auto r = decodeInteger(*v, 255, "u8");
      if (auto* n = std::get_if<std::uint32_t>(&r)) return ArgValue(*n);
      return std::get<std::string>(r);
    }
    case T::UnsignedInteger: {
      auto r = decodeInteger(*v, 4294967295ull, "u32");
      if (auto* n = std::get_if<std::uint32_t>(&r)) return ArgValue(*n);
      return std::get<std::string>(r);
    }
  }
  // Reached only if type holds something outside the enumerators handled above.
  return std::string("unknown argument type");
}

// Serves the slots without arguments. An empty std::function throws when called, so the slot is
// tested first and an empty one answers with an error.
CommandResult hook(const std::function<CommandResult()>& slot, const char* name) {
  return slot ? slot() : unavailableCommand(name);
}

// Matches the whole name, one branch at a time, and calls the body with arguments fetched by key.
// The keys and accessors used here must match the command's table entry, because a wrong one
// compiles and throws only when the command is called. Several bodies take neighbouring arguments
// of one type, so the compiler will not notice a swapped pair either.
CommandResult run(CommandContext& c, const CommandSpec& spec, const DecodedArgs& a) {
  const std::string name = spec.name;
  auto& h = c.hooks;
  // For slots that take arguments, which hook() cannot call; those branches repeat the same test
  // for an empty slot.
  auto unavailable = [&] { return unavailableCommand(name); };
  if (name == "open_file_dialog") return openFileDialog(c, a.optionalText("startDir"));
  if (name == "read_file_at_path") return readFileAtPath(a.text("path"));
  if (name == "take_pending_open_file_paths") return hook(h.takePendingOpenFilePaths, spec.name);
  if (name == "save_file_at_path") return saveFileAtPath(a.text("path"), a.text("content"));
  if (name == "file_exists") return fileExists(a.text("path"));
  if (name == "save_file_dialog")
    return saveFileDialog(c, a.text("content"), a.optionalText("currentPath"), a.optionalText("startDir"),
                          a.optionalText("suggestedName"));
  if (name == "reveal_in_explorer") return revealInExplorer(c, a.text("path"));
  if (name == "exit_app") return exitApp(c);
  if (name == "open_main_devtools") return openMainDevtools(c);
  if (name == "open_external_url") return openExternalUrl(c, a.text("url"));
  if (name == "read_clipboard_text") return readClipboardText(c);
  if (name == "write_clipboard_text") return writeClipboardText(c, a.text("text"));
  if (name == "set_system_tray_enabled")
    return h.setSystemTrayEnabled ? h.setSystemTrayEnabled(a.boolean("enabled")) : unavailable();
  if (name == "set_shell_context_menu_enabled")
    return h.setShellContextMenuEnabled ? h.setShellContextMenuEnabled(a.boolean("enabled")) : unavailable();
  if (name == "hide_main_window_to_tray") return hook(h.hideMainWindowToTray, spec.name);
  if (name == "restore_main_window") return hook(h.restoreMainWindow, spec.name);
  if (name == "cleanup_user_data_and_exit") return hook(h.cleanupUserDataAndExit, spec.name);
  if (name == "set_ui_language") return h.setUiLanguage ? h.setUiLanguage(a.text("language")) : unavailable();
  // Narrowing to 8 bits loses nothing, since the table declares progress as SmallInteger and
  // decoding has refused values above 255.
  if (name == "set_startup_splash_progress")
    return h.setStartupSplashProgress
               ? h.setStartupSplashProgress(static_cast<std::uint8_t>(a.number("progress")))
               : unavailable();
  if (name == "finish_startup_splash")
    return h.finishStartupSplash ? h.finishStartupSplash(a.boolean("startMaximized")) : unavailable();
  if (name == "get_startup_splash_progress") return hook(h.getStartupSplashProgress, spec.name);
  if (name == "resize_startup_splash")
    return h.resizeStartupSplash ? h.resizeStartupSplash(a.number("width"), a.number("height")) : unavailable();
  if (name == "read_startup_splash_image_data_url") return hook(h.readStartupSplashImageDataUrl, spec.name);
  if (name == "read_settings_json") return readSettingsJson(c);
  if (name == "write_settings_json") return writeSettingsJson(c, a.text("content"));
  if (name == "export_settings_json_dialog")
    return exportSettingsJsonDialog(c, a.text("content"), a.optionalText("startDir"));
  if (name == "import_settings_json_dialog") return importSettingsJsonDialog(c, a.optionalText("startDir"));
  if (name == "get_default_save_directory") return getDefaultSaveDirectory(c);
  if (name == "select_default_save_directory_dialog")
    return selectDefaultSaveDirectoryDialog(c, a.optionalText("startDir"));
  if (name == "list_system_fonts") return listSystemFonts(c);
  if (name == "get_user_font_directory") return getUserFontDirectory(c);
  if (name == "select_font_file_dialog") return selectFontFileDialog(c, a.optionalText("startDir"));
  if (name == "read_font_file_data_url") return readFontFileDataUrl(a.text("path"));
  if (name == "cache_custom_font") return cacheCustomFont(c, a.text("path"), a.text("role"));
  if (name == "read_recovery_documents") return readRecoveryDocuments(c);
  if (name == "write_recovery_text")
    return writeRecoveryText(c, a.text("key"), a.text("info"), a.number("offset"), a.text("text"), a.boolean("final"),
                             a.number("totalLength"));
  if (name == "patch_recovery_text")
    return patchRecoveryText(c, a.text("key"), a.text("info"), a.number("start"), a.number("removedLength"),
                             a.text("inserted"), a.number("totalLength"), a.number("sequence"));
  if (name == "remove_recovery_document") return removeRecoveryDocument(c, a.text("key"));
  if (name == "set_aside_recovery_text")
    return setAsideRecoveryText(c, a.text("key"), a.number("totalLength"), a.number("sequence"));
  if (name == "flush_recovery_store") return flushRecoveryStore(c);
  // dispatchCommand has already turned away names outside the table, so a call through it gets
  // here only when a table entry has no branch above.
  return CommandResult::failure(commandNotFoundText(name));
}

}  // namespace

// The order of arguments within an entry decides which error is reported when several are wrong.
// The static table is built on first use and not changed afterwards, which keeps the pointers
// given out by findCommand valid.
const std::vector<CommandSpec>& commandTable() {
  static const std::vector<CommandSpec> table = {
      {"open_file_dialog", {{"startDir", T::OptionalText}}},
      {"read_file_at_path", {{"path", T::Text}}},
      {"take_pending_open_file_paths", {}},
      {"save_file_at_path", {{"path", T::Text}, {"content", T::Text}}},
      {"file_exists", {{"path", T::Text}}},
      {"save_file_dialog",
       {{"content", T::Text}, {"currentPath", T::OptionalText}, {"startDir", T::OptionalText},
        {"suggestedName", T::OptionalText}}},
      {"reveal_in_explorer", {{"path", T::Text}}},
      {"exit_app", {}},
      {"open_main_devtools", {}},
      {"open_external_url", {{"url", T::Text}}},
      {"read_clipboard_text", {}},
      {"write_clipboard_text", {{"text", T::Text}}},
      {"set_system_tray_enabled", {{"enabled", T::Boolean}}},
      {"set_shell_context_menu_enabled", {{"enabled", T::Boolean}}},
      {"hide_main_window_to_tray", {}},
      {"restore_main_window", {}},
      {"cleanup_user_data_and_exit", {}},
      {"set_ui_language", {{"language", T::Text}}},
      {"set_startup_splash_progress", {{"progress", T::SmallInteger}}},
      {"finish_startup_splash", {{"startMaximized", T::Boolean}}},
      {"get_startup_splash_progress", {}},
      {"resize_startup_splash", {{"width", T::UnsignedInteger}, {"height", T::UnsignedInteger}}},
      {"read_startup_splash_image_data_url", {}},
      {"read_settings_json", {}},
      {"write_settings_json", {{"content", T::Text}}},
      {"export_settings_json_dialog", {{"content", T::Text}, {"startDir", T::OptionalText}}},
      {"import_settings_json_dialog", {{"startDir", T::OptionalText}}},
      {"get_default_save_directory", {}},
      {"select_default_save_directory_dialog", {{"startDir", T::OptionalText}}},
      {"list_system_fonts", {}},
      {"get_user_font_directory", {}},
      {"select_font_file_dialog", {{"startDir", T::OptionalText}}},
      {"read_font_file_data_url", {{"path", T::Text}}},
      {"cache_custom_font", {{"path", T::Text}, {"role", T::Text}}},
      {"read_recovery_documents", {}},
      {"write_recovery_text",
       {{"key", T::Text}, {"info", T::Text}, {"offset", T::UnsignedInteger}, {"text", T::Text}, {"final", T::Boolean},
        {"totalLength", T::UnsignedInteger}}},
      {"patch_recovery_text",
       {{"key", T::Text}, {"info", T::Text}, {"start", T::UnsignedInteger}, {"removedLength", T::UnsignedInteger},
        {"inserted", T::Text}, {"totalLength", T::UnsignedInteger}, {"sequence", T::UnsignedInteger}}},
      {"remove_recovery_document", {{"key", T::Text}}},
      {"set_aside_recovery_text", {{"key", T::Text}, {"totalLength", T::UnsignedInteger}, {"sequence", T::UnsignedInteger}}},
      {"flush_recovery_store", {}},
  };
  return table;
}

// A linear search for the exact, case-sensitive name; null means there is no such command.
const CommandSpec* findCommand(std::string_view name) {
  for (const auto& spec : commandTable()) {
    if (name == spec.name) return &spec;
  }
  return nullptr;
}

// The accessors throw if the key was not declared for the command or was declared with another
// type: at() for an unknown key, std::get for the wrong alternative. After a successful decodeArgs
// each declared key is present, optional ones included.
const std::string& DecodedArgs::text(const char* key) const { return std::get<std::string>(values.at(key)); }
const std::optional<std::string>& DecodedArgs::optionalText(const char* key) const {
  return std::get<std::optional<std::string>>(values.at(key));
}
bool DecodedArgs::boolean(const char* key) const { return std::get<bool>(values.at(key)); }
std::uint32_t DecodedArgs::number(const char* key) const { return std::get<std::uint32_t>(values.at(key)); }

// Walks the declared arguments in table order and stops at the first failure. Keys the table does
// not name are ignored. If args is not an object, it counts as having no keys: a command with no
// or only optional arguments still decodes, while another reports its first required key as
// missing.
std::variant<DecodedArgs, std::string> decodeArgs(const CommandSpec& spec, const nlohmann::json& args) {
  DecodedArgs out;
  for (const auto& arg : spec.args) {
    const nlohmann::json* value = nullptr;
    if (args.is_object()) {
      auto it = args.find(arg.key);
      // Points into args without copying, so value is good only while args lives; the decoded
      // result holds its own copies.
      if (it != args.end()) value = &*it;
    }
    const auto prefix = std::string("invalid args `") + arg.key + "` for command `" + spec.name + "`: ";
    // An absent optional argument goes on to decodeOne with a null pointer. For others the text
    // repeats the command, as in: invalid args `path` for command `file_exists`: command
    // file_exists missing required key path.
    if (!value && arg.type != T::OptionalText) {
      return prefix + "command " + spec.name + " missing required key " + arg.key;
    }
    auto decoded = decodeOne(arg.type, value);
    // Looks at the outer variant, where std::string is the reason for failure; decoded text sits
    // one level deeper, inside ArgValue.
    if (auto* reason = std::get_if<std::string>(&decoded)) return prefix + *reason;
    out.values.emplace(arg.key, std::get<ArgValue>(std::move(decoded)));
  }
  return out;
}

std::string commandNotFoundText(std::string_view command) {
  return "command " + std::string(command) + " not found";
}

CommandResult dispatchCommand(CommandContext& context, std::string_view command, std::string_view argsJson) {
  // The name is checked before the JSON is read, so an unknown command answers "not found" even
  // when its argument text is malformed.
  const CommandSpec* spec = findCommand(command);
  if (!spec) return CommandResult::failure(commandNotFoundText(command));
  nlohmann::json args = nlohmann::json::object();
  // Empty text stands for no arguments and leaves the empty object in place, so commands without
  // required arguments can be called without any JSON.
  if (!argsJson.empty()) {
    auto parsed = readStrictJson(argsJson);
    if (auto* error = std::get_if<JsonReadError>(&parsed)) {
      // Here the message names only the command, since text that could not be read has no single
      // argument to blame.
      return CommandResult::failure("invalid args for command `" + std::string(command) + "`: " + error->message());
    }
    args = std::get<nlohmann::json>(std::move(parsed));
  }
  auto decoded = decodeArgs(*spec, args);
  // Past this test decoded can only hold DecodedArgs, which the std::get below relies on.
  if (auto* error = std::get_if<std::string>(&decoded)) return CommandResult::failure(*error);
  return run(context, *spec, std::get<DecodedArgs>(decoded));
}

}  // namespace glsm::core
