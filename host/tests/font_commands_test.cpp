/*
 * Drives the font commands through a FakeHost whose folders, language, clock and dialog answers
 * are set by each test. A successful command answers JSON text and a failed one a plain message,
 * so tests parse the first and compare the second directly. The cases follow a font from being
 * listed, through reading it as a data URL or copying it into the cache, to the dialog that picks
 * one. A few call the core and platform functions directly, where a command could not set up the
 * case.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QString>
#include <cstdlib>

#include "core/font_commands.hpp"
#include "platform/font_dirs.hpp"
#include "test_support.hpp"

using namespace glsm;
namespace fs = std::filesystem;

namespace {

using test::call;
using test::jsonText;

// For successful answers only: a plain error message is not JSON, so parsing it throws and the
// test fails there.
nlohmann::json answer(const core::CommandResult& r) { return nlohmann::json::parse(r.payload); }

// The default bytes are no real font, so names listed for these files come from the file name and
// not from a face inside.
void touch(const fs::path& p, const std::string& bytes = "font") {
  fs::create_directories(p.parent_path());
  test::writeBytes(p, bytes);
}

// A file of `size` bytes that takes no room on disk.
void sparse(const fs::path& p, std::uint64_t size) {
  // The empty file has to exist first, because resize_file only changes the size of an existing
  // one.
  touch(p, "");
  fs::resize_file(p, size);
}

// Keeps the order of the answer, so comparing with an expected vector checks sorting as well as
// content.
std::vector<std::pair<std::string, std::string>> listed(test::FakeHost& h) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& e : answer(call(h, "list_system_fonts", nlohmann::json::object()))) {
    out.emplace_back(e["family_name"].get<std::string>(), e["file_name"].get<std::string>());
  }
  return out;
}

}  // namespace

TEST(FontList, NamesSortsAndKeepsOnlyFontFiles) {
  test::FakeHost h;
  const auto sys = h.root.path() / "system";
  for (const char* name : {"arial_bold.otf", "readme.txt", "font", "Arial.TTF", ".ttf"}) touch(sys / name);
  h.fontFolders = {{sys.string(), false}};
  // The extension matches in either case and an underscore turns into a space. "font" and ".ttf"
  // drop out because neither has both a stem and an extension.
  EXPECT_EQ(listed(h), (std::vector<std::pair<std::string, std::string>>{{"Arial", "Arial.TTF"}, {"arial bold", "arial_bold.otf"}}));
  const auto entries = answer(call(h, "list_system_fonts", nlohmann::json::object()));
  EXPECT_EQ(entries[0]["path"], (sys / "Arial.TTF").string());
}

TEST(FontList, TreesAreWalkedWithoutFollowingLinksAndRepeatedPathsListOnce) {
  test::FakeHost h;
  const auto sys = h.root.path() / "share" / "fonts";
  const auto user = h.root.path() / "user-fonts";
  touch(sys / "truetype" / "nanum" / "NanumGothic.ttf");
  touch(sys / "opentype" / "Zed_Sans.otf");
  touch(user / "mine.ttc");
  // Following this link would list NanumGothic.ttf a second time under a different path, which the
  // check for repeated paths would not catch.
  fs::create_directory_symlink(sys / "truetype", user / "linked");
  fs::create_directories(user / "folder.ttf");  // a folder with a font's name is no font
  // The folder that does not exist adds nothing and does not fail the command; sys stands here
  // twice to produce repeated paths.
  h.fontFolders = {{sys.string(), true}, {(h.root.path() / "missing").string(), true}, {user.string(), true},
                   {sys.string(), true}};
  // The order ignores letter case: by byte value "mine" would come after both capitalised names.
  EXPECT_EQ(listed(h), (std::vector<std::pair<std::string, std::string>>{
                           {"mine", "mine.ttc"}, {"NanumGothic", "NanumGothic.ttf"}, {"Zed Sans", "Zed_Sans.otf"}}));

  // File names are case-sensitive here: two spellings are two files.
  touch(sys / "nanumgothic.ttf");
  EXPECT_EQ(listed(h).size(), 4u);
}

TEST(FontList, KnownWindowsFilesFollowTheInterfaceLanguage) {
  test::FakeHost h;
  const auto sys = h.root.path() / "fonts";
  touch(sys / "MALGUN.TTF");
  touch(sys / "gulim.ttc");
  h.fontFolders = {{sys.string(), false}};
  // The known names are found for the upper-case MALGUN.TTF too, while file_name keeps the
  // spelling on disk.
  EXPECT_EQ(listed(h), (std::vector<std::pair<std::string, std::string>>{{"굴림", "gulim.ttc"}, {"맑은 고딕", "MALGUN.TTF"}}));
  h.english = true;
  EXPECT_EQ(listed(h), (std::vector<std::pair<std::string, std::string>>{{"Gulim", "gulim.ttc"}, {"Malgun Gothic", "MALGUN.TTF"}}));
}

TEST(FontList, RepeatedPathsByAnotherSpellingRuleAreDroppedWhereverTheyStand) {
  // The rule of a system that ignores letter case, on entries that sort apart.
  std::vector<core::SystemFontEntry> entries = {
      {"a", "x.ttf", "/F/x.ttf"}, {"a", "x.ttf", "/G/x.ttf"}, {"a", "X.ttf", "/f/X.TTF"}, {"b", "y.ttf", "/f/y.ttf"}};
  // The third entry equals the first under this rule, but /G/x.ttf stands between them, so
  // comparing neighbours alone would leave four entries. The first of the equal ones stays and the
  // rest keep their order.
  core::dedupFontsByPath(entries, [](const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
  });
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1].path, "/G/x.ttf");
  EXPECT_EQ(entries[2].path, "/f/y.ttf");
}

TEST(FontFolders, UserFolderIsTheFirstExistingOfDataHomeAndDotFonts) {
  test::TempDir root;
  // The old values are copied into strings, because setenv may invalidate the pointers getenv
  // returned. Later oldData serves only to tell whether the variable was set at all.
  const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  const char* oldData = std::getenv("XDG_DATA_HOME");
  const std::string savedData = oldData ? oldData : "";
  ::setenv("HOME", root.str("home").c_str(), 1);
  ::setenv("XDG_DATA_HOME", root.str("data").c_str(), 1);
  // Both variables point at folders not created yet, so there is nothing to answer. The steps
  // below create the less preferred folder first, to show the data folder taking over from it.
  EXPECT_EQ(platform::userFontDirectory(), std::nullopt);
  fs::create_directories(root.path() / "home" / ".fonts");
  EXPECT_EQ(platform::userFontDirectory(), root.str("home") + "/.fonts");
  fs::create_directories(root.path() / "data" / "fonts");
  EXPECT_EQ(platform::userFontDirectory(), root.str("data") + "/fonts");
  const auto folders = platform::fontFolders();
  // Unlike userFontDirectory, this list carries both user folders, after the two system ones.
  ASSERT_EQ(folders.size(), 4u);
  EXPECT_EQ(folders[0].path, "/usr/share/fonts");
  EXPECT_EQ(folders[1].path, "/usr/local/share/fonts");
  EXPECT_EQ(folders[2].path, root.str("data") + "/fonts");
  EXPECT_EQ(folders[3].path, root.str("home") + "/.fonts");
  EXPECT_TRUE(folders[0].recursive && folders[3].recursive);
  ::setenv("HOME", oldHome.c_str(), 1);
  if (oldData) ::setenv("XDG_DATA_HOME", savedData.c_str(), 1);
  else ::unsetenv("XDG_DATA_HOME");
}

TEST(FontFiles, DataUrlOfATrimmedPath) {
  test::FakeHost h;
  const auto file = h.root.path() / "Face.TTF";
  // The length is given because the bytes hold zeros that would end a C string. The literal is
  // split so that "ab" is not read as more digits of the hex escape.
  touch(file, std::string("\x00\x01\x00\x00" "ab", 6));
  auto r = call(h, "read_font_file_data_url", {{"path", "  " + file.string() + "\t"}});
  ASSERT_TRUE(r.ok) << r.payload;
  // Worked by hand: bytes 00 01 00 give AAEA, and 00 'a' 'b' give AGFi. The payload is a JSON
  // string, hence jsonText.
  EXPECT_EQ(r.payload, jsonText("data:font/ttf;base64,AAEAAGFi"));
  touch(h.root.path() / "c.ttc", "xyz");
  EXPECT_EQ(call(h, "read_font_file_data_url", {{"path", h.root.str("c.ttc")}}).payload, jsonText("data:font/collection;base64,eHl6"));
  touch(h.root.path() / "o.OtF", "x");
  // One byte fills only part of a group of three, so this case covers the padding; the mixed-case
  // extension still selects the type.
  EXPECT_EQ(call(h, "read_font_file_data_url", {{"path", h.root.str("o.OtF")}}).payload, jsonText("data:font/otf;base64,eA=="));
}

TEST(FontFiles, ErrorsComeInTheirOrderForBothCommands) {
  test::FakeHost h;
  touch(h.root.path() / "face.woff");
  touch(h.root.path() / "empty.ttf", "");
  touch(h.root.path() / "noext");
  fs::create_directories(h.root.path() / "dir.ttf");
  // The two sizes straddle the limit: exactly the maximum is accepted at the end of this test, one
  // byte more is refused.
  sparse(h.root.path() / "limit.ttf", core::kMaxFontFileBytes);
  sparse(h.root.path() / "over.ttf", core::kMaxFontFileBytes + 1);
  // Order matters where a path has two faults: missing.woff reports that it is missing, not its
  // extension. A folder counts as not found even with a font's name.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {" \t ", "font path is empty"},
      {h.root.str("missing.woff"), "font file not found"},
      {h.root.str("dir.ttf"), "font file not found"},
      {h.root.str("face.woff"), "unsupported font file extension"},
      {h.root.str("noext"), "unsupported font file extension"},
      {h.root.str("empty.ttf"), "font file is empty"},
      {h.root.str("over.ttf"), "font file is too large"},
  };
  for (const auto& [path, error] : cases) {
    for (const char* command : {"read_font_file_data_url", "cache_custom_font"}) {
      auto r = call(h, command, {{"path", path}, {"role", "primary"}});
      EXPECT_FALSE(r.ok) << command << " " << path;
      EXPECT_EQ(r.payload, error) << command << " " << path;
    }
  }
  // This is the name the refused file would have had in the cache, so a refusal must leave no copy
  // behind.
  EXPECT_FALSE(fs::exists(h.settingsFolder() + "/fonts/over_20260305_070809.ttf"));

  auto r = call(h, "read_font_file_data_url", {{"path", h.root.str("limit.ttf")}});
  ASSERT_TRUE(r.ok) << r.payload.substr(0, 200);
  const std::string head = "\"data:font/ttf;base64,";
  EXPECT_EQ(r.payload.compare(0, head.size(), head), 0);
  // Base64 gives 4 characters for each full group of 3 bytes, plus 4 for the padded rest, and 1
  // for the closing quote. The division has to come first: 4 bytes would give 4 / 3 * 4 + 4 = 8.
  EXPECT_EQ(r.payload.size(), head.size() + core::kMaxFontFileBytes / 3 * 4 + 4 + 1);
}

TEST(FontCache, NamesRunFromTheTimestampThroughTheCounter) {
  test::FakeHost h;
  touch(h.root.path() / "src" / "My Font.TTF", "bytes");
  const std::string cache = h.settingsFolder() + "/fonts";
  std::vector<std::string> names;
  // The host's clock gives the same second each time, so only the counter tells the copies apart.
  // The role does not enter the name, and the repeated "primary" gets a new file instead of
  // overwriting the first.
  for (const char* role : {"primary", "fallback", "primary"}) {
    auto r = call(h, "cache_custom_font", {{"path", h.root.str("src/My Font.TTF")}, {"role", role}});
    ASSERT_TRUE(r.ok) << r.payload;
    const auto record = answer(r);
    names.push_back(record["file_name"]);
    EXPECT_EQ(record["path"], cache + "/" + names.back());
    EXPECT_EQ(test::readBytes(record["path"].get<std::string>()), "bytes");
  }
  EXPECT_EQ(names, (std::vector<std::string>{"My Font_20260305_070809.ttf", "My Font_20260305_070809_1.ttf",
                                            "My Font_20260305_070809_2.ttf"}));
}

TEST(FontCache, StemsAreCleanedAndAFullCounterEndsInFallback) {
  test::FakeHost h;
  const std::string folder = h.root.str("cache");
  fs::create_directories(folder);
  // Nothing is created under /a: the name is made from the text of the path, and the folder is
  // consulted only for names already taken.
  const auto name = [&](const std::string& source) {
    return core::makeCachedFontFileName(folder, source, "ttf", h.now).fileName;
  };
  // Dots and spaces are stripped from both ends of the stem; here nothing is left, so the stock
  // stem steps in.
  EXPECT_EQ(name("/a/. . ..ttf"), "custom_font_20260305_070809.ttf");
  EXPECT_EQ(name("/a/ ..x. .ttf"), "x_20260305_070809.ttf");
  // The control character, the colon and the question mark each become one underscore. The last of
  // them meets the underscore before the timestamp, which gives the double one.
  EXPECT_EQ(name("/a/a\u0085b:c?.ttf"), "a_b_c__20260305_070809.ttf");
  EXPECT_EQ(name("/a/한글 글꼴.ttf"), "한글 글꼴_20260305_070809.ttf");
  // A stem that is not valid UTF-8 is replaced as a whole, not repaired byte by byte.
  EXPECT_EQ(name(std::string("/a/bad\xff.ttf")), "custom_font_20260305_070809.ttf");
  // Times before 1970 are held at the epoch instead of giving a date in 1969.
  EXPECT_EQ(core::fontCacheTimestamp(std::chrono::system_clock::time_point(std::chrono::seconds(-5))), "19700101_000000");

  touch(fs::path(folder) / "f_20260305_070809.ttf");
  // Together with the plain name this takes all 1000 candidates, so the next request has to use
  // the last resort.
  for (int i = 1; i <= 999; ++i) touch(fs::path(folder) / ("f_20260305_070809_" + std::to_string(i) + ".ttf"));
  const auto last = core::makeCachedFontFileName(folder, "/src/f.ttf", "ttf", h.now);
  EXPECT_EQ(last.fileName, "f_20260305_070809_fallback.ttf");
  EXPECT_EQ(last.path, folder + "/f_20260305_070809_fallback.ttf");
}

TEST(FontDialog, StartsInTheGivenFolderElseTheUserFontFolderElseDocuments) {
  test::FakeHost h;
  h.userFontDirectory = h.root.str("userfonts");
  fs::create_directories(h.root.path() / "userfonts");
  fs::create_directories(h.root.path() / "picked");
  // One answer is used up per call, in order; nullopt stands for a cancelled dialog, which the
  // command reports as JSON null and not as an error.
  h.dialogs.answers = {std::string("/chosen/a.ttf"), std::nullopt, std::nullopt};
  // The spaces around the folder are trimmed, as the recorded start folder below shows.
  EXPECT_EQ(call(h, "select_font_file_dialog", {{"startDir", " " + h.root.str("picked") + " "}}).payload,
            jsonText("/chosen/a.ttf"));
  EXPECT_EQ(call(h, "select_font_file_dialog", {{"startDir", nullptr}}).payload, "null");
  // Without a user font folder the third call, which also leaves out startDir, falls through to
  // Documents.
  h.userFontDirectory = std::nullopt;
  h.english = true;
  EXPECT_EQ(call(h, "select_font_file_dialog", nlohmann::json::object()).payload, "null");
  ASSERT_EQ(h.dialogs.shown.size(), 3u);
  EXPECT_EQ(h.dialogs.shown[0].startFolder, h.root.str("picked"));
  EXPECT_EQ(h.dialogs.shown[1].startFolder, h.root.str("userfonts"));
  EXPECT_EQ(h.dialogs.shown[2].startFolder, h.root.str("Documents"));
  EXPECT_EQ(h.dialogs.shown[0].title, "글꼴 선택");
  EXPECT_EQ(h.dialogs.shown[2].title, "Select Font");
  EXPECT_EQ(h.dialogs.shown[0].filterName, "Font");
  EXPECT_EQ(h.dialogs.shown[0].extensions, (std::vector<std::string>{"ttf", "otf", "ttc"}));
  EXPECT_EQ(h.dialogs.shown[0].kind, core::DialogKind::OpenFile);
}

TEST(FontDialog, UserFontDirectoryAnswersTextOrNull) {
  test::FakeHost h;
  EXPECT_EQ(call(h, "get_user_font_directory", nlohmann::json::object()).payload, "null");
  // The folder need not exist here: the command passes on what the host reports.
  h.userFontDirectory = "/home/u/.local/share/fonts";
  EXPECT_EQ(call(h, "get_user_font_directory", nlohmann::json::object()).payload, jsonText("/home/u/.local/share/fonts"));
}
