/*
 * Exercises the command table and dispatcher from the outside: a name and JSON argument text go
 * in, a CommandResult with an ok flag and a payload comes out. The tests fix the table's order,
 * the exact wording of decoding errors, the default answer of hooks left empty, and the JSON form
 * of result records. Each test that dispatches makes its own FakeHost, so hooks and recorded
 * dialogs do not carry over between tests.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/command_result.hpp"
#include "core/dispatch.hpp"
#include "test_support.hpp"

using namespace glsm;
using core::CommandResult;

namespace {

CommandResult call(core::CommandContext& c, const std::string& name, const std::string& args) {
  return core::dispatchCommand(c, name, args);
}

}  // namespace

TEST(CommandTable, HoldsTheFortyNamesInOrder) {
  const std::vector<std::string> names = {
      "open_file_dialog", "read_file_at_path", "take_pending_open_file_paths", "save_file_at_path", "file_exists",
      "save_file_dialog", "reveal_in_explorer", "exit_app", "open_main_devtools", "open_external_url",
      "read_clipboard_text", "write_clipboard_text", "set_system_tray_enabled", "set_shell_context_menu_enabled",
      "hide_main_window_to_tray", "restore_main_window", "cleanup_user_data_and_exit", "set_ui_language",
      "set_startup_splash_progress", "finish_startup_splash", "get_startup_splash_progress", "resize_startup_splash",
      "read_startup_splash_image_data_url", "read_settings_json", "write_settings_json", "export_settings_json_dialog",
      "import_settings_json_dialog", "get_default_save_directory", "select_default_save_directory_dialog",
      "list_system_fonts", "get_user_font_directory", "select_font_file_dialog", "read_font_file_data_url",
      "cache_custom_font", "read_recovery_documents", "write_recovery_text", "patch_recovery_text",
      "remove_recovery_document", "set_aside_recovery_text", "flush_recovery_store"};
  // The order counts, not just the set of names: the loop below compares index by index, and the
  // asserted size keeps table[i] within bounds.
  const auto& table = core::commandTable();
  ASSERT_EQ(table.size(), 40u);
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(table[i].name, names[i]);
}

// Runs every table entry through the dispatcher to find one without a body or hook. One argument
// object serves all forty commands, so a new command with a new required key needs that key added
// here.
TEST(CommandTable, EveryCommandReachesABodyOrItsNamedSlot) {
  test::FakeHost host;
  // Arguments that decode for every command; keys a command does not use are ignored.
  const std::string args =
      R"({"startDir":null,"path":"/nonexistent/x.txt","content":"{}","url":"ftp://x","text":"t","enabled":true,)"
      R"("language":"ko","progress":1,"startMaximized":true,"width":1,"height":1,"role":"primary",)"
      R"("key":"k","info":"{}","offset":0,"final":true,"totalLength":1,"start":0,"removedLength":0,"inserted":"t","sequence":0})";
  for (const auto& spec : core::commandTable()) {
    auto r = call(host.context, spec.name, args);
    // Only these two messages count as failures; ok is not checked, since a body may rightly fail
    // on the nonexistent path or an empty hook.
    EXPECT_EQ(r.payload.find("invalid args"), std::string::npos) << spec.name << ": " << r.payload;
    EXPECT_EQ(r.payload.find(std::string("command ") + spec.name + " not found"), std::string::npos)
        << spec.name << ": " << r.payload;
  }
  // The slots nobody filled name their command.
  for (const char* name : {"take_pending_open_file_paths", "set_system_tray_enabled", "set_ui_language",
                           "set_startup_splash_progress", "resize_startup_splash", "restore_main_window",
                           "read_recovery_documents", "write_recovery_text", "flush_recovery_store"}) {
    // Arguments are decoded before the hook is looked at, so they must be valid to get this
    // answer.
    auto r = call(host.context, name, args);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.payload, std::string("command `") + name + "` is not available in this build");
  }
}

TEST(CommandDispatch, ArgumentDecodingFailures) {
  test::FakeHost host;
  std::optional<std::uint8_t> progress;
  // Records the value it gets, so a case can show whether the hook ran at all.
  host.context.hooks.setStartupSplashProgress = [&](std::uint8_t p) {
    progress = p;
    return CommandResult::null();
  };
  host.context.hooks.resizeStartupSplash = [](std::uint32_t w, std::uint32_t h) {
    // Echoes both numbers, so the payload shows that they arrived whole and in the right order.
    return CommandResult::text(std::to_string(w) + "x" + std::to_string(h));
  };
  struct Case {
    std::string command;
    std::string args;
    bool ok;
    std::string payload;
  };
  // Common start of the progress errors; each case adds the decoder's own message.
  const std::string sp = "invalid args `progress` for command `set_startup_splash_progress`: ";
  // u8 takes 0 to 255 and u32 up to 4294967295; one more fails as an invalid value. A number
  // written with a fraction or exponent is a float even when whole, so 1e1 is refused as 10.0.
  // Parameters are decoded in the command's order and the first failure answers: with content
  // missing and startDir 5, save_file_dialog names content. Argument and command names are
  // case-sensitive. Broken JSON is reported with its position, column 8 being the end of the eight
  // characters sent.
  const std::vector<Case> cases = {
      {"set_startup_splash_progress", R"({"progress":300})", false, sp + "invalid value: integer `300`, expected u8"},
      {"set_startup_splash_progress", R"({"progress":-1})", false, sp + "invalid value: integer `-1`, expected u8"},
      {"set_startup_splash_progress", R"({"progress":15.5})", false, sp + "invalid type: floating point `15.5`, expected u8"},
      {"set_startup_splash_progress", R"({"progress":1e1})", false, sp + "invalid type: floating point `10.0`, expected u8"},
      {"set_startup_splash_progress", R"({"progress":"9"})", false, sp + "invalid type: string \"9\", expected u8"},
      {"set_startup_splash_progress", R"({})", false,
       sp + "command set_startup_splash_progress missing required key progress"},
      {"set_startup_splash_progress", R"({"progress":255})", true, "null"},
      {"set_startup_splash_progress", R"({"progress":96})", true, "null"},
      {"file_exists", R"({"path":null})", false,
       "invalid args `path` for command `file_exists`: invalid type: null, expected a string"},
      {"file_exists", R"({"path":true})", false,
       "invalid args `path` for command `file_exists`: invalid type: boolean `true`, expected a string"},
      {"file_exists", R"({"path":[]})", false,
       "invalid args `path` for command `file_exists`: invalid type: sequence, expected a string"},
      {"file_exists", R"({"Path":"/"})", false,
       "invalid args `path` for command `file_exists`: command file_exists missing required key path"},
      {"save_file_dialog", R"({"content":"x","startDir":5})", false,
       "invalid args `startDir` for command `save_file_dialog`: invalid type: integer `5`, expected a string"},
      {"save_file_dialog", R"({"startDir":5})", false,
       "invalid args `content` for command `save_file_dialog`: command save_file_dialog missing required key content"},
      {"cache_custom_font", R"({"path":"/f.ttf"})", false,
       "invalid args `role` for command `cache_custom_font`: command cache_custom_font missing required key role"},
      {"cache_custom_font", R"({"path":"/nonexistent/f.ttf","role":"anything"})", false, "font file not found"},
      {"set_system_tray_enabled", R"({"enabled":1})", false,
       "invalid args `enabled` for command `set_system_tray_enabled`: invalid type: integer `1`, expected a boolean"},
      {"resize_startup_splash", R"({"width":4294967295,"height":0})", true, "\"4294967295x0\""},
      {"resize_startup_splash", R"({"width":4294967296,"height":0})", false,
       "invalid args `width` for command `resize_startup_splash`: invalid value: integer `4294967296`, expected u32"},
      {"resize_startup_splash", R"({"width":1,"height":{}})", false,
       "invalid args `height` for command `resize_startup_splash`: invalid type: map, expected u32"},
      {"Exit_App", R"({})", false, "command Exit_App not found"},
      {"no_such_command", R"({})", false, "command no_such_command not found"},
      {"file_exists", R"({"path":)", false,
       "invalid args for command `file_exists`: EOF while parsing a value at line 1 column 8"},
  };
  for (const auto& c : cases) {
    // Cleared for each case, or a value from an earlier accepted one would hide whether the hook
    // ran.
    progress.reset();
    auto r = call(host.context, c.command, c.args);
    EXPECT_EQ(r.ok, c.ok) << c.command << " " << c.args << " -> " << r.payload;
    EXPECT_EQ(r.payload, c.payload) << c.command << " " << c.args;
    // A refused argument must stop the call before the hook.
    if (c.command == "set_startup_splash_progress" && !c.ok) EXPECT_FALSE(progress.has_value()) << c.args;
  }
  // The cases compare payloads only; this shows that the value itself reaches the hook.
  call(host.context, "set_startup_splash_progress", R"({"progress":96})");
  EXPECT_EQ(progress, 96);
}

TEST(CommandDispatch, OptionalTextsMayBeAbsentOrNull) {
  test::FakeHost host;
  // A missing key and an explicit null must lead to the same dialog.
  for (const char* args : {R"({"content":"a"})", R"({"content":"a","currentPath":null,"startDir":null,"suggestedName":null})"}) {
    // Emptied so that index 0 is the dialog of this round.
    host.dialogs.shown.clear();
    auto r = call(host.context, "save_file_dialog", args);
    EXPECT_TRUE(r.ok) << r.payload;
    EXPECT_EQ(r.payload, "null");  // cancelled
    ASSERT_EQ(host.dialogs.shown.size(), 1u);
    EXPECT_EQ(host.dialogs.shown[0].proposedName, "new_tooltip.txt");
  }
}

TEST(ResultRecords, KeysInTheirOrderAndTextsEscaped) {
  EXPECT_EQ(core::toJson(core::OpenedFile{"/a/\"b\".txt", "x\ny\t\\\x01\xC3\xBF"}),
            "{\"path\":\"/a/\\\"b\\\".txt\",\"content\":\"x\\ny\\t\\\\\\u0001\xC3\xBF\"}");
  EXPECT_EQ(core::toJson(core::SystemFontEntry{"Fam", "f.ttf", "/f.ttf"}),
            R"({"family_name":"Fam","file_name":"f.ttf","path":"/f.ttf"})");
  EXPECT_EQ(core::toJson(core::CachedFont{"/c/f.ttf", "f.ttf"}), R"({"path":"/c/f.ttf","file_name":"f.ttf"})");
  EXPECT_EQ(core::toJson(std::vector<core::SystemFontEntry>{{"A", "a", "/a"}, {"B", "b", "/b"}}),
            R"([{"family_name":"A","file_name":"a","path":"/a"},{"family_name":"B","file_name":"b","path":"/b"}])");
  EXPECT_EQ(CommandResult::textList({"a", "\xED\x95\x9C"}).payload, "[\"a\",\"\xED\x95\x9C\"]");
  // No text is null, while an empty text is a quoted empty string, so the receiver can tell them
  // apart.
  EXPECT_EQ(CommandResult::optionalText(std::nullopt).payload, "null");
  EXPECT_EQ(CommandResult::optionalText(std::string()).payload, "\"\"");
}
