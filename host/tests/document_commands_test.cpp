/*
 * Runs the document commands against real files in a FakeHost's temporary folder, with dialogs and
 * program launches recorded instead of performed. It covers reading with UTF-8 repair, replacing
 * files on save, the folder a dialog starts in, proposed names and revealing folders. Most tests
 * go through call() and check the JSON payload; the text reader and the path and start-folder
 * helpers are tested directly. A dialog with no queued answer counts as cancelled, so answers are
 * pushed before the call that uses them.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>

#include "core/dispatch.hpp"
#include "core/document_commands.hpp"
#include "platform/file_io.hpp"
#include "test_support.hpp"

using namespace glsm;
namespace fs = std::filesystem;

namespace {

using test::call;

using test::jsonText;

// Answers 0 when stat fails. A changed number for the same path means another file took its place.
ino_t inodeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

TEST(ReadTextDocument, ByteOrderMarksAndInvalidBytes) {
  test::TempDir dir;
  struct Case {
    std::string bytes;
    std::string text;
    std::size_t replaced;  // invalid sequences now held as U+FFFD
  };
  // One byte order mark is dropped from the start and no more, so a doubled mark leaves one in the
  // text. Replacement follows the longest valid beginning: E2 82 could still start a character and
  // becomes one U+FFFD, while F0 80 is never valid, so each of those three bytes gets its own.
  // Line endings are kept as they are.
  const std::vector<Case> cases = {
      {"\xEF\xBB\xBF\xEF\xBB\xBF" "A", "\xEF\xBB\xBF" "A", 0},
      {"\xEF\xBB\xBF", "", 0},
      {"", "", 0},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b", 1},
      {"\xE2\x82", "\xEF\xBF\xBD", 1},                            // truncated sequence: one replacement
      {"\xF0\x80\x80" "x", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "x", 3},  // overlong: each byte
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 3},  // encoded surrogate
      {"line1\r\nline2\n\xC3\xBF" "c4", "line1\r\nline2\n\xC3\xBF" "c4", 0},
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD", 0},  // a U+FFFD that the file holds is no replacement
  };
  for (const auto& c : cases) {
    test::writeBytes(dir.path() / "doc.txt", c.bytes);
    auto read = core::readTextDocument(dir.str("doc.txt"));
    ASSERT_TRUE(std::holds_alternative<core::OpenedFile>(read));
    EXPECT_EQ(std::get<core::OpenedFile>(read).content, c.text);
    EXPECT_EQ(std::get<core::OpenedFile>(read).path, dir.str("doc.txt"));
    // The count comes from the repair, not from counting U+FFFD in the text, as the last case
    // shows with 0.
    EXPECT_EQ(std::get<core::OpenedFile>(read).invalidUtf8Sequences, c.replaced) << c.bytes;
  }
}

TEST(DocumentCommands, ReadFailuresAnswerTheSystemErrorText) {
  test::FakeHost h;
  EXPECT_EQ(call(h, "read_file_at_path", {{"path", h.root.str("none.txt")}}).payload,
            "No such file or directory (os error 2)");
  EXPECT_EQ(call(h, "read_file_at_path", {{"path", h.root.str("work")}}).payload, "not a regular file: the path names a folder");
  test::writeBytes(h.root.path() / "a.txt", "x\"y");
  auto r = call(h, "read_file_at_path", {{"path", h.root.str("a.txt")}});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.payload, "{\"path\":" + jsonText(h.root.str("a.txt")) + ",\"content\":\"x\\\"y\"}");

  // The record counts the replaced sequences when there are any.
  test::writeBytes(h.root.path() / "b.txt", "x\xFFy\xC3");
  // FF never occurs in UTF-8 and the final C3 lacks its second byte: two sequences, two
  // replacements.
  r = call(h, "read_file_at_path", {{"path", h.root.str("b.txt")}});
  EXPECT_EQ(r.payload, "{\"path\":" + jsonText(h.root.str("b.txt")) +
                           ",\"content\":\"x\xEF\xBF\xBDy\xEF\xBF\xBD\",\"invalidUtf8Sequences\":2}");
}

TEST(DocumentCommands, SaveWritesExactlyTheBytesAndAnswersThePathAsSent) {
  test::FakeHost h;
  // The \\n in the first line is a backslash and an n, which must not turn into a real line break.
  const std::string text = "\xC3\xBF" "c4Red\\n\xC3\xBF" "c0\nline two\r\nthree\n";
  // The /./ shows whether the answer is the path as sent or a normalised one.
  const std::string path = h.root.str("work") + "/./doc.txt";
  auto r = call(h, "save_file_at_path", {{"path", path}, {"content", text}});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.payload, jsonText(path));
  EXPECT_EQ(test::readBytes(path), text);

  // No folder is created.
  r = call(h, "save_file_at_path", {{"path", h.root.str("nofolder/doc.txt")}, {"content", "x"}});
  EXPECT_EQ(r.payload, "No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(h.root.path() / "nofolder"));
}

TEST(DocumentCommands, AFailedWriteLeavesTheOldFileIntact) {
  test::FakeHost h;
  const std::string path = h.root.str("work") + "/keep.txt";
  test::writeBytes(path, "old text");
  // Mode 0640, set by hand so that the check at the end shows whether a replace carries the bits
  // over.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // A file-size limit makes the write of the new text fail half way (as a full disk would).
  std::signal(SIGXFSZ, SIG_IGN);
  // Past the limit the kernel sends SIGXFSZ, which by default ends the process; ignored, it leaves
  // the write failing with EFBIG, error 27. The old limit is put back right after the save so that
  // later writes are not cut.
  struct rlimit old {};
  ::getrlimit(RLIMIT_FSIZE, &old);
  struct rlimit small = old;
  // Only the soft limit drops, so the process may raise it again. 4096 bytes fit, far fewer than
  // the 100000 to be written.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto r = call(h, "save_file_at_path", {{"path", path}, {"content", std::string(100000, 'n')}});
  ::setrlimit(RLIMIT_FSIZE, &old);

  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.payload, "File too large (os error 27)");
  EXPECT_EQ(test::readBytes(path), "old text");
  // No temporary file is left behind.
  int entries = 0;
  for (const auto& e : fs::directory_iterator(h.root.path() / "work")) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);

  // A successful replace keeps the permission bits.
  ASSERT_TRUE(call(h, "save_file_at_path", {{"path", path}, {"content", "new"}}).ok);
  EXPECT_EQ(test::readBytes(path), "new");
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(DocumentCommands, NamesUpToTheFileSystemLimitSaveAndReplaceAtomically) {
  test::FakeHost h;
  const fs::path folder = h.root.path() / "work";
  // 250 and 255 bytes: the second in Hangul (three bytes a letter) with the extension.
  const std::vector<std::string> names = {std::string(246, 'a') + ".txt", [] {
    std::string name;
    for (int i = 0; i < 83; ++i) name += "\xEA\xB8\xB8";  // 길
    return name + ".tx";
  }()};
  for (const auto& name : names) {
    // The names measure 246 + 4 = 250 and 83 * 3 + 3 = 252 bytes. A temporary name made by adding
    // six or more bytes to either would pass the 255 that common file systems allow, and the save
    // would fail.
    ASSERT_LE(name.size(), 255u);
    const std::string path = (folder / name).string();
    auto r = call(h, "save_file_at_path", {{"path", path}, {"content", "first"}});
    ASSERT_TRUE(r.ok) << name.size() << ": " << r.payload;
    // A replacement is written while the old file still exists, so the two cannot share an inode
    // number.
    const ino_t firstInode = inodeOf(path);
    r = call(h, "save_file_at_path", {{"path", path}, {"content", "second"}});
    ASSERT_TRUE(r.ok) << r.payload;
    EXPECT_EQ(test::readBytes(path), "second");
    // Replaced by a rename, not rewritten in place.
    EXPECT_NE(inodeOf(path), firstInode);
  }
  // The folder must hold the two names and nothing else, so no temporary file stays. Both lists
  // are sorted because a directory is read in no fixed order.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(folder)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
}

TEST(DocumentCommands, SavingThroughALinkReplacesTheFileItNames) {
  test::FakeHost h;
  const fs::path real = h.root.path() / "work" / "real.txt";
  test::writeBytes(real, "old");
  fs::create_symlink(real, h.root.path() / "link.txt");
  // Renaming onto the link itself would leave a plain file there and real.txt unchanged; the
  // target has to be resolved first.
  ASSERT_TRUE(call(h, "save_file_at_path", {{"path", h.root.str("link.txt")}, {"content", "new"}}).ok);
  EXPECT_TRUE(fs::is_symlink(h.root.path() / "link.txt"));
  EXPECT_EQ(test::readBytes(real), "new");
}

TEST(DocumentCommands, FileExistsOnlyForFiles) {
  test::FakeHost h;
  test::writeBytes(h.root.path() / "f.txt", "");
  fs::create_symlink(h.root.path() / "f.txt", h.root.path() / "l.txt");
  fs::create_symlink(h.root.path() / "gone.txt", h.root.path() / "dangling.txt");
  struct Case {
    std::string path;
    bool exists;
  };
  // Links are followed: l.txt counts because its target is a file, dangling.txt does not because
  // its target was never made. A folder and an empty path answer false, not an error.
  const std::vector<Case> cases = {{h.root.str("f.txt"), true},       {h.root.str("l.txt"), true},
                                   {h.root.str("dangling.txt"), false}, {h.root.str("work"), false},
                                   {h.root.str("none.txt"), false},     {"", false}};
  for (const auto& c : cases) {
    auto r = call(h, "file_exists", {{"path", c.path}});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.payload, c.exists ? "true" : "false") << c.path;
  }
}

TEST(DialogStartFolder, TheRule) {
  test::FakeHost h;
  const std::string docs = h.root.str("Documents");
  const std::string work = h.root.str("work");
  test::writeBytes(h.root.path() / "work" / "file.txt", "");
  struct Case {
    std::optional<std::string> startDir;
    std::optional<std::string> folder;
  };
  // The trimmed text names a folder, or a file whose parent is used even if the file is gone. Only
  // one step up is tried: for work/gone/deeper.txt the parent work/gone is missing, so Documents
  // is used rather than work. A bare name has no parent and ends there too.
  const std::vector<Case> cases = {
      {std::nullopt, docs},
      {std::string(""), docs},
      {std::string(" \t\xE3\x80\x80 "), docs},  // blanks only, an ideographic space among them
      {"  " + work + "\n", work},
      {work + "/file.txt", work},
      {work + "/deleted.txt", work},
      {work + "/gone/deeper.txt", docs},
      {std::string("relative-name"), docs},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(core::dialogStartFolder(c.startDir, h.context.folders), c.folder) << c.startDir.value_or("(none)");
  }
  // Without Documents the home folder; without either the system's choice.
  fs::remove(h.root.path() / "Documents");
  EXPECT_EQ(core::dialogStartFolder(std::nullopt, h.context.folders), h.root.str());
  EXPECT_EQ(core::dialogStartFolder(work, h.context.folders), work);
  // The new home path does not exist either, so nothing is left to propose.
  h.context.folders.homeDir = [&] { return std::optional<std::string>(h.root.str("gone")); };
  EXPECT_EQ(core::dialogStartFolder(std::nullopt, h.context.folders), std::nullopt);
}

TEST(PathParts, ParentAndLastComponent) {
  EXPECT_EQ(core::parentPath("/a/b/c.txt"), "/a/b");
  EXPECT_EQ(core::parentPath("/a/b/"), "/a");
  EXPECT_EQ(core::parentPath("/x"), "/");
  EXPECT_EQ(core::parentPath("/"), std::nullopt);
  EXPECT_EQ(core::parentPath("name"), std::nullopt);
  EXPECT_EQ(core::lastComponent("/a/b.txt"), "b.txt");
  EXPECT_EQ(core::lastComponent("/a/b/"), "b");
  EXPECT_EQ(core::lastComponent("/"), std::nullopt);
  // The extension is added only to a name without one; an existing one stays, whatever its case or
  // kind.
  EXPECT_EQ(core::withDefaultExtension("/a/name", "txt"), "/a/name.txt");
  EXPECT_EQ(core::withDefaultExtension("/a/name.txt", "txt"), "/a/name.txt");
  EXPECT_EQ(core::withDefaultExtension("/a/name.TXT", "txt"), "/a/name.TXT");
  EXPECT_EQ(core::withDefaultExtension("/a/notes.md", "txt"), "/a/notes.md");
  // A leading dot starts a hidden name, not an extension, and a dot at the end has nothing after
  // it, so both get .txt, the latter as name..txt.
  EXPECT_EQ(core::withDefaultExtension("/a/.hidden", "txt"), "/a/.hidden.txt");
  EXPECT_EQ(core::withDefaultExtension("/a/name.", "txt"), "/a/name..txt");
}

TEST(OpenFileDialog, ReadsTheChoiceOrAnswersNull) {
  test::FakeHost h;
  EXPECT_EQ(call(h, "open_file_dialog", {{"startDir", nullptr}}).payload, "null");
  ASSERT_EQ(h.dialogs.shown.size(), 1u);
  EXPECT_EQ(h.dialogs.shown[0].kind, core::DialogKind::OpenFile);
  EXPECT_EQ(h.dialogs.shown[0].title, "열기");
  EXPECT_EQ(h.dialogs.shown[0].filterName, "Text");
  EXPECT_EQ(h.dialogs.shown[0].extensions, std::vector<std::string>{"txt"});
  EXPECT_EQ(h.dialogs.shown[0].startFolder, h.root.str("Documents"));

  const std::string file = h.root.str("work") + "/in.txt";
  test::writeBytes(file, "\xEF\xBB\xBFhello");
  h.english = true;
  h.dialogs.answers.push_back(file);
  auto r = call(h, "open_file_dialog", {{"startDir", file}});
  EXPECT_EQ(r.payload, "{\"path\":" + jsonText(file) + ",\"content\":\"hello\"}");
  // Index 1, since the first dialog is still in the record.
  EXPECT_EQ(h.dialogs.shown[1].title, "Open");
  EXPECT_EQ(h.dialogs.shown[1].startFolder, h.root.str("work"));
}

TEST(SaveFileDialog, ProposedNameStartFolderAndExtension) {
  test::FakeHost h;
  const std::string work = h.root.str("work");
  struct Case {
    nlohmann::json args;
    std::optional<std::string> name;
    std::optional<std::string> folder;
  };
  // currentPath gives the name before suggestedName does, and the folder as long as that folder
  // exists. new_tooltip.txt is proposed only when neither name is given; an empty suggestedName is
  // passed on as it is.
  const std::vector<Case> cases = {
      {{{"content", "x"}}, "new_tooltip.txt", h.root.str("Documents")},
      {{{"content", "x"}, {"suggestedName", ""}}, "", h.root.str("Documents")},
      {{{"content", "x"}, {"suggestedName", "s.txt"}, {"startDir", work}}, "s.txt", work},
      {{{"content", "x"}, {"currentPath", work + "/cur.txt"}, {"suggestedName", "s.txt"}}, "cur.txt", work},
      // The folder of currentPath is gone: the rule's folder stays, the name is taken.
      {{{"content", "x"}, {"currentPath", h.root.str("gone") + "/old.txt"}, {"startDir", work}}, "old.txt", work},
  };
  for (const auto& c : cases) {
    h.dialogs.shown.clear();
    EXPECT_EQ(call(h, "save_file_dialog", c.args).payload, "null") << c.args.dump();
    ASSERT_EQ(h.dialogs.shown.size(), 1u);
    const auto& d = h.dialogs.shown[0];
    EXPECT_EQ(d.kind, core::DialogKind::SaveFile);
    EXPECT_EQ(d.title, "다른이름으로 저장");
    EXPECT_EQ(d.proposedName, c.name) << c.args.dump();
    EXPECT_EQ(d.startFolder, c.folder) << c.args.dump();
  }
  // Each dialog above was cancelled, and a cancelled save writes nothing.
  EXPECT_TRUE(fs::is_empty(work));

  // A chosen name without an extension gets ".txt"; the answer is the path written.
  h.dialogs.answers.push_back(work + "/typed");
  auto r = call(h, "save_file_dialog", {{"content", "raw \xC3\xBF" "c1 text\n"}});
  EXPECT_EQ(r.payload, jsonText(work + "/typed.txt"));
  EXPECT_EQ(test::readBytes(work + "/typed.txt"), "raw \xC3\xBF" "c1 text\n");

  // A failed write after a confirmed dialog answers the system error, not null, which would read
  // as cancelled.
  h.dialogs.answers.push_back(h.root.str("gone") + "/x.txt");
  EXPECT_EQ(call(h, "save_file_dialog", {{"content", "x"}}).payload, "No such file or directory (os error 2)");
}

TEST(RevealInExplorer, HandsOnlyFoldersToTheLauncher) {
  test::FakeHost h;
  const std::string work = h.root.str("work");
  test::writeBytes(work + "/a b.txt", "");
  const std::string workUrl = "file://" + work;

  struct Case {
    std::string path;
    std::string url;
  };
  // A file is never handed over itself: its folder is, whether the file exists or not.
  const std::vector<Case> cases = {
      {work, workUrl},
      {work + "/a b.txt", workUrl},
      {work + "/missing.txt", workUrl},
  };
  for (const auto& c : cases) {
    h.launches.clear();
    auto r = call(h, "reveal_in_explorer", {{"path", c.path}});
    EXPECT_EQ(r.payload, "null") << c.path;
    ASSERT_EQ(h.launches.size(), 1u);
    EXPECT_EQ(h.launches[0].program, "xdg-open");
    EXPECT_EQ(h.launches[0].args, std::vector<std::string>{c.url});
  }
  fs::create_directories(h.root.path() / "sp ace%");
  h.launches.clear();
  call(h, "reveal_in_explorer", {{"path", h.root.str("sp ace%")}});
  // The space becomes %20 and the percent sign %25; left raw, the percent would start an escape
  // sequence in the URL.
  EXPECT_EQ(h.launches[0].args[0], "file://" + h.root.str("sp%20ace%25"));

  h.launches.clear();
  // Neither the file nor its folder exists, so the error comes without a launch.
  auto r = call(h, "reveal_in_explorer", {{"path", h.root.str("gone/x.txt")}});
  EXPECT_EQ(r.payload, "No such file or directory (os error 2)");
  EXPECT_TRUE(h.launches.empty());

  // A launcher that cannot start reports an errno, here 2, and the command answers its text.
  h.launchFailure = 2;
  r = call(h, "reveal_in_explorer", {{"path", work}});
  EXPECT_EQ(r.payload, "No such file or directory (os error 2)");
}
