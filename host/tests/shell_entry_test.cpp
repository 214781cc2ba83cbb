/*
 * Runs the desktop entry, the language switch that relabels it, and the listing and deletion of
 * user data against real files. TempHome points HOME and the XDG variables at a temporary tree, so
 * a test builds it before it calls code that looks those folders up. The helpers pick single lines
 * out of the entry text and use inode numbers to tell a replaced file from an untouched one. The
 * last test starts the cleanup script itself and polls the file system until the folders are gone.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "core/shell_commands.hpp"
#include "platform/desktop_entry.hpp"
#include "platform/user_data_cleanup.hpp"
#include "test_support.hpp"

using namespace glsm;
namespace fs = std::filesystem;

namespace {

// A private HOME with its XDG folders, set for this test process.
struct TempHome {
  // The environment belongs to the whole process and is not put back, so a test that depends on
  // these folders builds its own TempHome.
  test::TempDir dir;
  std::string data, config, cache, runtime, state;
  TempHome() {
    data = dir.str("data");
    config = dir.str("config");
    cache = dir.str("cache");
    runtime = dir.str("runtime");
    state = dir.str("state");
    // The state folder is left out on purpose of the loop's list: its path is set in the
    // environment but nothing exists there.
    for (const auto& d : {data, config, cache}) fs::create_directories(d);
    fs::create_directories(runtime);
    // The XDG rules ask for mode 0700 on the runtime folder; replace drops whatever bits the umask
    // left.
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("HOME", dir.str().c_str(), 1);
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
  }
  std::string entry() const { return data + "/applications/com.brenmoor.glossmith.desktop"; }
  std::string icon() const { return data + "/com.brenmoor.glossmith/com.brenmoor.glossmith.png"; }
};

// A file swapped in by a rename has another inode, so an equal number means the file was not
// replaced. A failed stat gives 0, which keeps a missing file from matching an existing one.
ino_t inodeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Looks for a newline followed by the key, so the key counts only at the start of a line and not
// on the very first one. In "[D]\nName=A\n" the match is at 3 and the next newline at 10, so 10 -
// 3 - 1 = 6 characters give "Name=A". On a last line without a newline, substr stops at the end of
// the text.
std::string lineWith(const std::string& text, const std::string& key) {
  const auto at = text.find("\n" + key);
  if (at == std::string::npos) return "";
  return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

}  // namespace

TEST(DesktopEntry, ExecQuotingFollowsTheDesktopEntryRules) {
  struct Case {
    const char* path;
    // Empty when the path holds a control character, which makes the function refuse it.
    std::optional<std::string> exec;
  };
  // One backslash becomes two by quoting and four by the string-value escape. A percent sign is
  // doubled because a single one starts a field code such as %F. Spaces and apostrophes need
  // nothing beyond the quotes.
  const std::vector<Case> cases = {
      {"/opt/glossmith/glossmith", R"("/opt/glossmith/glossmith")"},
      {"/home/a b/it's", R"("/home/a b/it's")"},
      // quoting escapes `"`, backquote, `$` and `\`; the string-value escape then doubles each backslash
      {"/x/\"q\"", R"("/x/\\"q\\"")"},
      {"/x/`cmd`$HOME", R"("/x/\\`cmd\\`\\$HOME")"},
      {"/x/back\\slash", R"("/x/back\\\\slash")"},
      {"/x/100%F", R"("/x/100%%F")"},
      {"/x/new\nline", std::nullopt},
      {"/x/tab\there", std::nullopt},
      {"/x/\xC2\x85", std::nullopt},  // U+0085
  };
  for (const auto& c : cases) EXPECT_EQ(platform::desktopExecProgram(c.path), c.exec) << c.path;
}

TEST(DesktopEntry, EnableWritesOnceRelabelTouchesOnlyTheNameDisableRemoves) {
  TempHome home;
  // The targets hold plain pointers to the state and the entry, so both are declared here to live
  // as long as the switches below.
  core::TrayRuntimeState state;
  core::PlatformShellEntry entry;
  core::NativeLanguageTargets targets;
  targets.state = &state;
  targets.shellEntry = &entry;
  // Turns the answer round: nothing on success, the error text on failure, so a failed expectation
  // prints the reason.
  const auto switchTo = [&](const char* language) {
    auto answer = core::setUiLanguage(targets, language);
    return answer.ok ? std::nullopt : std::optional<std::string>(answer.payload);
  };
  auto first = core::setShellContextMenuEnabled(true, false);
  ASSERT_TRUE(first.ok) << first.payload;
  EXPECT_EQ(first.payload, "true");
  const std::string text = test::readBytes(home.entry());
  // rfind with position 0 can match only at the start, so this is a starts-with check.
  EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
  EXPECT_EQ(lineWith(text, "Name="), "Name=퀼마크로 열기");
  EXPECT_EQ(lineWith(text, "Icon="), "Icon=" + home.icon());
  EXPECT_EQ(lineWith(text, "MimeType="), "MimeType=text/plain;");
  EXPECT_EQ(lineWith(text, "NoDisplay="), "NoDisplay=true");
  const std::string exec = lineWith(text, "Exec=");
  EXPECT_EQ(exec.rfind("Exec=\"/", 0), 0u) << exec;
  // The closing quote comes before the field code, because a field code is not allowed inside a
  // quoted argument.
  EXPECT_EQ(exec.substr(exec.size() - 4), "\" %F");
  // A PNG file starts with one byte that is not a letter, followed by these three.
  EXPECT_EQ(test::readBytes(home.icon()).substr(1, 3), "PNG");

  // Both inodes are taken before the second enable, to compare with afterwards.
  const ino_t entryInode = inodeOf(home.entry());
  const ino_t iconInode = inodeOf(home.icon());
  auto second = core::setShellContextMenuEnabled(true, false);
  EXPECT_EQ(second.payload, "true");
  EXPECT_EQ(inodeOf(home.entry()), entryInode);  // nothing was rewritten
  EXPECT_EQ(inodeOf(home.icon()), iconInode);

  EXPECT_EQ(switchTo("en"), std::nullopt);
  const std::string relabelled = test::readBytes(home.entry());
  EXPECT_EQ(lineWith(relabelled, "Name="), "Name=Open with Quillmark");
  // Putting the first name back must give the first text byte for byte, which proves that the
  // switch changed the name and nothing else.
  EXPECT_EQ(platform::withDesktopEntryName(relabelled, "퀼마크로 열기"), text);
  EXPECT_EQ(entry.lookUp().label, std::optional<std::string>("Open with Quillmark"));
  const ino_t relabelledInode = inodeOf(home.entry());
  // The label already fits, so the same language again must leave the file in place.
  EXPECT_EQ(switchTo("en"), std::nullopt);
  EXPECT_EQ(inodeOf(home.entry()), relabelledInode);

  auto off = core::setShellContextMenuEnabled(false, true);
  EXPECT_EQ(off.payload, "false");
  EXPECT_FALSE(fs::exists(home.entry()));
  EXPECT_FALSE(fs::exists(home.icon()));
  // Disabling with nothing left to remove is still a success with the same answer.
  EXPECT_EQ(core::setShellContextMenuEnabled(false, true).payload, "false");
  // A language switch without an entry creates nothing.
  EXPECT_EQ(switchTo("ko"), std::nullopt);
  EXPECT_FALSE(fs::exists(home.entry()));
}

TEST(DesktopEntry, RenamingKeepsEveryOtherLineAndGroup) {
  // Name[de] is a separate, localized key and the last Name belongs to another group, so just the
  // plain Name in the main group may change.
  const std::string text = "# mine\n[Desktop Entry]\nName[de]=X\nName=Old\nExec=a\n[Other]\nName=Keep\n";
  EXPECT_EQ(platform::withDesktopEntryName(text, "New"),
            "# mine\n[Desktop Entry]\nName[de]=X\nName=New\nExec=a\n[Other]\nName=Keep\n");
  // Without a Name line, one is added at the end of the main group, ahead of the next group
  // header.
  EXPECT_EQ(platform::withDesktopEntryName("[Desktop Entry]\nExec=a\n[Other]\n", "New"),
            "[Desktop Entry]\nExec=a\nName=New\n[Other]\n");
}

TEST(UserDataCleanup, ListsTheProgramsPlacesSortedAndChecked) {
  TempHome home;
  // TempHome makes at most the parent folders, so the list is built from names and does not depend
  // on what exists.
  const auto paths = core::userDataCleanupPaths();
  const std::vector<std::string> expected = {
      home.cache + "/com.brenmoor.glossmith",
      home.config + "/com.brenmoor.glossmith",
      home.data + "/applications/com.brenmoor.glossmith.desktop",
      home.data + "/com.brenmoor.glossmith",
      home.data + "/com.brenmoor.glossmith/com.brenmoor.glossmith.png",
      home.data + "/com.brenmoor.glossmith/logs",
      home.runtime + "/Brenmoor_Quillmark_OpenQueue",
      home.state + "/com.brenmoor.glossmith",
  };
  EXPECT_EQ(paths, expected);
}

TEST(UserDataCleanup, OnlyTheProgramsOwnNamesPassTheCheck) {
  const platform::CleanupRule rule{"com.x", {"com.x", "Queue", "com.x.desktop"}};
  struct Case {
    const char* path;
    bool accepted;
  };
  // A listed name passes as the last part of the path, and logs passes under com.x but not under
  // another folder. Names are compared whole, so com.x.bak fails. A matching name directly under
  // the root is refused, as are relative paths and paths with dot parts.
  const std::vector<Case> cases = {
      {"/home/u/.config/com.x", true},
      {"/home/u/.local/share/com.x/logs", true},
      {"/run/user/1/Queue", true},
      {"/home/u/.local/share/applications/com.x.desktop", true},
      {"/home/u/.config/com.x/", true},
      {"relative/com.x", false},
      {"/home/u/../com.x", false},
      {"/home/u/./com.x", false},
      {"/com.x", false},
      {"/", false},
      {"/home/u/.config", false},
      {"/home/u/other/logs", false},
      {"/home/u/com.x.bak", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::isCleanupPath(c.path, rule), c.accepted) << c.path;
  // The three spellings of /b/com.x become one once double and trailing slashes are gone, and
  // /etc/passwd is dropped. The order is by byte, so Queue comes before com.x.
  const auto list = platform::cleanupPathList(
      {"/b/com.x", "/a/Queue", "/b//com.x", "/b/com.x/", "/b/com.x/logs", "/etc/passwd", "/a/com.x"}, rule);
  EXPECT_EQ(list, (std::vector<std::string>{"/a/Queue", "/a/com.x", "/b/com.x", "/b/com.x/logs"}));
}

TEST(UserDataCleanup, TheScriptRemovesExactlyItsArgumentsAfterItsPause) {
  test::TempDir root;
  // The apostrophe and the spaces would break a script that used its paths unquoted.
  const fs::path odd = root.path() / "it's a folder";
  const fs::path plain = root.path() / "plain";
  const fs::path keep = root.path() / "keep";
  for (const auto& d : {odd / "inner", plain, keep}) fs::create_directories(d);
  test::writeBytes(odd / "inner" / "f.txt", "x");
  // Without write permission on the folder, an ordinary user cannot delete the file in it, so the
  // script has to deal with the mode first.
  fs::permissions(odd / "inner", fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
  const auto start = std::chrono::steady_clock::now();
  // A path that does not exist is passed too and must not keep the others from being removed.
  ASSERT_EQ(platform::startUserDataCleanup({odd.string(), plain.string(), (root.path() / "missing").string()}),
            std::nullopt);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(fs::exists(odd));  // the script waits first
  // The limit of 8 seconds turns a cleanup that does not finish into failed expectations instead
  // of a hang.
  while ((fs::exists(odd) || fs::exists(plain)) && std::chrono::steady_clock::now() - start < std::chrono::seconds(8))
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(fs::exists(odd));
  EXPECT_FALSE(fs::exists(plain));
  // A neighbour that was not passed must survive.
  EXPECT_TRUE(fs::exists(keep));
}
