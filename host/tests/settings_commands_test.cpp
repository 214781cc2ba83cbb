/*
 * Sends settings commands to a fake host whose folders, language and dialogs the test controls,
 * then checks the reply and the files on disk. In these tests a successful payload is JSON text
 * and a failed one is the plain error message. Dialogs take their answers from a queue and record
 * each request, and a dialog with no answer queued behaves as cancelled. Startup preferences are
 * read by a direct call, not through a command.
 */
#include <gtest/gtest.h>

#include "core/dispatch.hpp"
#include "core/settings_commands.hpp"
#include "test_support.hpp"

using namespace glsm;
namespace fs = std::filesystem;

namespace {

using test::call;

using test::jsonText;

}  // namespace

TEST(SettingsFile, ReadBeforeAnyWriteAnswersEmptyRecordAndCreatesTheFolder) {
  test::FakeHost h;
  EXPECT_FALSE(fs::exists(h.settingsFolder()));
  auto r = call(h, "read_settings_json", nlohmann::json::object());
  EXPECT_TRUE(r.ok);
  // The reply is a JSON string that holds the text {}, not a JSON object, hence the inner quotes.
  EXPECT_EQ(r.payload, "\"{}\"");
  EXPECT_TRUE(fs::is_directory(h.settingsFolder()));
}

TEST(SettingsFile, WriteStoresThePrettyFormAndReadAnswersItExactly) {
  test::FakeHost h;
  ASSERT_TRUE(call(h, "write_settings_json", {{"content", "{\"b\":1,\"a\":[true,null]}"}}).ok);
  const std::string stored = test::readBytes(h.settingsFile());
  // The text is parsed and printed again: keys are sorted, the indent is two spaces and there is
  // no final newline.
  EXPECT_EQ(stored, "{\n  \"a\": [\n    true,\n    null\n  ],\n  \"b\": 1\n}");
  EXPECT_EQ(call(h, "read_settings_json", nlohmann::json::object()).payload, jsonText(stored));

  // Any JSON value is accepted at the top level, not only an object.
  ASSERT_TRUE(call(h, "write_settings_json", {{"content", "5"}}).ok);
  EXPECT_EQ(test::readBytes(h.settingsFile()), "5");
}

TEST(SettingsFile, ReadAnswersTheStoredTextWithoutValidation) {
  test::FakeHost h;
  fs::create_directories(h.settingsFolder());
  test::writeBytes(h.settingsFile(), "\xEF\xBB\xBF{ not json");
  EXPECT_EQ(call(h, "read_settings_json", nlohmann::json::object()).payload, jsonText("\xEF\xBB\xBF{ not json"));
}

TEST(SettingsFile, AFileThatExistsButCannotBeReadIsAnError) {
  test::FakeHost h;
  // Something does exist at this path, so the empty record given for a missing file would be a
  // wrong answer here.
  fs::create_directories(fs::path(h.settingsFile()));  // a folder in the file's place
  auto r = call(h, "read_settings_json", nlohmann::json::object());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.payload, "not a regular file: the path names a folder");

  // The folder has to go before a file can be written under the same name.
  fs::remove(h.settingsFile());
  test::writeBytes(h.settingsFile(), "{\"a\":\"\xFF\"}");
  r = call(h, "read_settings_json", nlohmann::json::object());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.payload, "stream did not contain valid UTF-8");
}

TEST(SettingsFile, FormatErrorsFollowTheLanguageAndLeaveTheFileAlone) {
  test::FakeHost h;
  ASSERT_TRUE(call(h, "write_settings_json", {{"content", "{\"version\":3}"}}).ok);
  const std::string before = test::readBytes(h.settingsFile());

  auto r = call(h, "write_settings_json", {{"content", ""}});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.payload, "glsm_settings.json 형식 오류: EOF while parsing a value at line 1 column 0");
  h.english = true;
  r = call(h, "write_settings_json", {{"content", ""}});
  EXPECT_EQ(r.payload, "Invalid glsm_settings.json format: EOF while parsing a value at line 1 column 0");
  r = call(h, "write_settings_json", {{"content", "x"}});
  EXPECT_EQ(r.payload, "Invalid glsm_settings.json format: expected value at line 1 column 1");

  // The content is parsed before anything on disk changes, so a refused write leaves the old bytes
  // and makes no backup.
  EXPECT_EQ(test::readBytes(h.settingsFile()), before);
  EXPECT_FALSE(fs::exists(h.settingsFolder() + "/glsm_settings.json.bak"));
}

TEST(SettingsFile, KeepsABackupBeforeReplacingTextItWouldLose) {
  const std::string bak = "/glsm_settings.json.bak";
  struct Case {
    const char* name;
    std::string old;
    std::string incoming;
    bool backup;
  };
  // A backup is due when the version changes or disappears, or when the old text cannot be parsed.
  // Going from version 3 to 3 with a new x makes none. The text with a byte-order mark gets one
  // although both sides say version 3.
  const std::vector<Case> cases = {
      {"same version", "{\"version\":3,\"x\":1}", "{\"version\":3,\"x\":2}", false},
      {"other version", "{\"version\":2,\"x\":1}", "{\"version\":3}", true},
      {"version dropped", "{\"version\":2}", "{}", true},
      {"not JSON", "{\"version\":3,", "{\"version\":3}", true},
      {"byte-order mark", "\xEF\xBB\xBF{\"version\":3}", "{\"version\":3}", true},
      {"not UTF-8", "{\"version\":3,\"a\":\"\xFF\"}", "{\"version\":3}", true},
  };
  for (const auto& c : cases) {
    test::FakeHost h;
    fs::create_directories(h.settingsFolder());
    test::writeBytes(h.settingsFile(), c.old);
    ASSERT_TRUE(call(h, "write_settings_json", {{"content", c.incoming}}).ok) << c.name;
    EXPECT_EQ(fs::exists(h.settingsFolder() + bak), c.backup) << c.name;
    // The backup holds the old bytes exactly, even those that are not valid UTF-8.
    if (c.backup) EXPECT_EQ(test::readBytes(h.settingsFolder() + bak), c.old) << c.name;
  }
}

TEST(SettingsFile, StartupPreferencesReadTrayAndLanguage) {
  struct Case {
    const char* text;  // nullptr: no file
    bool tray;
    bool english;
  };
  // The defaults are tray on and English off, and each field falls back by itself: "no", 0 and
  // null are not booleans, so the tray stays on while the language is still read. The language
  // ignores case but must otherwise be exactly en, so " en" and "en-US" do not count. Text after
  // the closing brace spoils the whole file, and the false before it is then ignored. A leading
  // byte-order mark is accepted.
  const std::vector<Case> cases = {
      {nullptr, true, false},
      {"not json", true, false},
      {R"({"preferences":{"systemTrayEnabled":false,"uiLanguage":"EN"}})", false, true},
      {R"({"preferences":{"systemTrayEnabled":"no","uiLanguage":"en-US"}})", true, false},
      {R"({"preferences":{"uiLanguage":"en"}})", true, true},
      {R"([1])", true, false},
      {"\xEF\xBB\xBF{\"preferences\":{\"systemTrayEnabled\":false,\"uiLanguage\":\"en\"}}", false, true},
      {R"({"preferences":{"systemTrayEnabled":"false"}})", true, false},
      {R"({"preferences":{"systemTrayEnabled":0}})", true, false},
      {R"({"preferences":{"systemTrayEnabled":null,"uiLanguage":"eN"}})", true, true},
      {R"({"preferences":{"systemTrayEnabled":false,"uiLanguage":7}})", false, false},  // a language failure only
      {R"({"preferences":{"uiLanguage":" en"}})", true, false},
      {R"({"preferences":"en"})", true, false},
      {R"({"preferences":{"systemTrayEnabled":false}} x)", true, false},
  };
  for (const auto& c : cases) {
    test::FakeHost h;
    if (c.text) {
      fs::create_directories(h.settingsFolder());
      test::writeBytes(h.settingsFile(), c.text);
    }
    auto prefs = core::readStartupPreferences(h.context.folders);
    EXPECT_EQ(prefs.systemTrayEnabled, c.tray) << (c.text ? c.text : "no file");
    EXPECT_EQ(prefs.englishUi, c.english) << (c.text ? c.text : "no file");
  }
}

TEST(SettingsExport, ValidatesBeforeAnyDialogThenWritesThePrettyForm) {
  test::FakeHost h;
  auto r = call(h, "export_settings_json_dialog", {{"content", "{"}});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.payload, "glsm_settings.json 형식 오류: EOF while parsing an object at line 1 column 1");
  // A format error is answered before the user is asked for a target.
  EXPECT_TRUE(h.dialogs.shown.empty());

  // Cancelled: null, nothing written.
  r = call(h, "export_settings_json_dialog", {{"content", "{\"b\":2,\"a\":1}"}, {"startDir", "  "}});
  EXPECT_EQ(r.payload, "null");
  ASSERT_EQ(h.dialogs.shown.size(), 1u);
  const auto& d = h.dialogs.shown[0];
  EXPECT_EQ(d.kind, core::DialogKind::SaveFile);
  EXPECT_EQ(d.title, "설정 내보내기");
  EXPECT_EQ(d.filterName, "JSON");
  EXPECT_EQ(d.extensions, std::vector<std::string>{"json"});
  EXPECT_EQ(d.proposedName, "glsm_settings.json");
  // A startDir of only spaces counts as none given, so the dialog opens in the Documents folder.
  EXPECT_EQ(d.startFolder, h.root.str("Documents"));

  h.english = true;
  // The chosen name has no extension, so .json is added, and both the reply and the written file
  // use the longer name.
  const std::string target = h.root.str("work") + "/exported";
  h.dialogs.answers.push_back(target);
  r = call(h, "export_settings_json_dialog", {{"content", "{\"b\":2,\"a\":1}"}, {"startDir", h.root.str("work")}});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.payload, jsonText(target + ".json"));
  EXPECT_EQ(h.dialogs.shown.back().title, "Export Settings");
  EXPECT_EQ(h.dialogs.shown.back().startFolder, h.root.str("work"));
  EXPECT_EQ(test::readBytes(target + ".json"), "{\n  \"a\": 1,\n  \"b\": 2\n}");
}

TEST(SettingsImport, AnswersTheRePrintedTextAndRefusesAByteOrderMark) {
  test::FakeHost h;
  const std::string file = h.root.str("work") + "/in.json";
  test::writeBytes(file, "{\"z\":[],\"a\":{\"y\":1,\"b\":0.5}}");
  h.dialogs.answers.push_back(file);
  auto r = call(h, "import_settings_json_dialog", nlohmann::json::object());
  ASSERT_TRUE(r.ok) << r.payload;
  auto answer = nlohmann::json::parse(r.payload);
  // The raw text is checked because parsing into nlohmann::json sorts the keys and would hide that
  // path comes before content.
  EXPECT_EQ(r.payload.substr(0, 8), "{\"path\":");
  EXPECT_EQ(answer["path"], file);
  EXPECT_EQ(answer["content"], "{\n  \"a\": {\n    \"b\": 0.5,\n    \"y\": 1\n  },\n  \"z\": []\n}");
  EXPECT_EQ(h.dialogs.shown[0].title, "설정 가져오기");
  EXPECT_EQ(h.dialogs.shown[0].kind, core::DialogKind::OpenFile);
  EXPECT_FALSE(fs::exists(h.settingsFile()));  // the settings file is not touched

  // The {} after the mark is valid, so the mark alone causes the refusal. Reading startup
  // preferences tolerates it.
  test::writeBytes(file, "\xEF\xBB\xBF{}");
  h.dialogs.answers.push_back(file);
  r = call(h, "import_settings_json_dialog", nlohmann::json::object());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.payload, "glsm_settings.json 형식 오류: expected value at line 1 column 1");

  // 0xC3 opens a two-byte sequence, but a quote follows. Encoding is checked before the JSON is
  // parsed, so the message lacks the format error prefix.
  test::writeBytes(file, "{\"a\":\"\xC3\"}");
  h.dialogs.answers.push_back(file);
  EXPECT_EQ(call(h, "import_settings_json_dialog", nlohmann::json::object()).payload,
            "stream did not contain valid UTF-8");

  h.dialogs.answers.push_back(h.root.str("work") + "/missing.json");
  EXPECT_EQ(call(h, "import_settings_json_dialog", nlohmann::json::object()).payload,
            "No such file or directory (os error 2)");

  // The four queued answers are used up, so this dialog counts as cancelled.
  EXPECT_EQ(call(h, "import_settings_json_dialog", nlohmann::json::object()).payload, "null");
}

TEST(DefaultSaveDirectory, DocumentsElseHomeNeverTheCurrentFolder) {
  test::FakeHost h;
  // The working folder belongs to the whole process, so it is kept here to be put back below.
  const fs::path before = fs::current_path();
  // Moves to a folder that is neither Documents nor home, so an answer taken from the working
  // folder would show up as a wrong path.
  fs::current_path(h.root.path() / "work");
  EXPECT_EQ(call(h, "get_default_save_directory", nlohmann::json::object()).payload, jsonText(h.root.str("Documents")));
  // With Documents gone the answer falls back to the home folder, which is the root of the fake
  // host.
  fs::remove(h.root.path() / "Documents");
  EXPECT_EQ(call(h, "get_default_save_directory", nlohmann::json::object()).payload, jsonText(h.root.str()));
  // Dialogs without a start folder of their own open there too.
  call(h, "save_file_dialog", {{"content", "x"}});
  call(h, "open_file_dialog", nlohmann::json::object());
  call(h, "select_font_file_dialog", nlohmann::json::object());
  ASSERT_EQ(h.dialogs.shown.size(), 3u);
  for (const auto& shown : h.dialogs.shown) EXPECT_EQ(shown.startFolder, h.root.str());
  // Now neither Documents nor a home folder is available, and the command must fail instead of
  // choosing some other place.
  h.context.folders.homeDir = [] { return std::optional<std::string>(); };
  fs::current_path(before);
  auto r = call(h, "get_default_save_directory", nlohmann::json::object());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.payload, "default directory not found");
}

TEST(DefaultSaveDirectory, FolderDialogAnswersTheChoice) {
  test::FakeHost h;
  h.english = true;
  h.dialogs.answers.push_back(h.root.str("work"));
  // The start path does not exist, so the dialog opens in its parent folder, work.
  auto r = call(h, "select_default_save_directory_dialog", {{"startDir", h.root.str("work") + "/gone.txt"}});
  EXPECT_EQ(r.payload, jsonText(h.root.str("work")));
  EXPECT_EQ(h.dialogs.shown[0].kind, core::DialogKind::PickFolder);
  EXPECT_EQ(h.dialogs.shown[0].title, "Default Save Folder");
  EXPECT_TRUE(h.dialogs.shown[0].filterName.empty());
  EXPECT_EQ(h.dialogs.shown[0].startFolder, h.root.str("work"));
  EXPECT_EQ(call(h, "select_default_save_directory_dialog", nlohmann::json::object()).payload, "null");
}

TEST(SettingsFile, UnknownConfigFolderIsAnError) {
  test::FakeHost h;
  // Without a configuration folder there is no place for the settings file, so reading fails too
  // and does not answer the empty record.
  h.context.folders.configHome = [] { return std::optional<std::string>(); };
  EXPECT_EQ(call(h, "read_settings_json", nlohmann::json::object()).payload, "unknown path");
  EXPECT_EQ(call(h, "write_settings_json", {{"content", "{}"}}).payload, "unknown path");
}
