/*
 * Exercises a folder-based queue that hands paths of text files from one process to another, on
 * real temporary folders. A writer filters its paths and publishes them as one JSON file named by
 * time and process id. The reader goes through those files in name order, deletes the ones it
 * could read and answers the paths that still exist, each once. A purge removes leftovers from
 * before a given start time. Writer and reader both depend on the folder's permissions, so tests
 * that build the folder by hand set its mode themselves.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "core/open_queue.hpp"
#include "startup_test_support.hpp"

namespace fs = std::filesystem;
using namespace glsm::queue;
using glsm::testing::read_file;
using glsm::testing::TempDir;
using glsm::testing::write_file;

namespace {

// With the error_code overload a folder that is missing yields an empty list instead of an
// exception. The names are sorted because directory iteration has no defined order.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// There are no 128-bit integer literals, and 10^20 does not fit into 64 bits, so the value is
// built by multiplication.
Uint128 pow10(int n) {
  Uint128 v = 1;
  while (n-- > 0) v *= 10;
  return v;
}

}  // namespace

TEST(OpenQueue, DecimalNumbersRoundTripAndRejectWhatIsNotANumber) {
  // All bits set is 2^128 - 1, the largest value. The list of refused texts below holds the number
  // one above it, which must be rejected and not wrap round to 0.
  const Uint128 max = ~static_cast<Uint128>(0);
  EXPECT_EQ(uint128ToDecimal(0), "0");
  EXPECT_EQ(uint128ToDecimal(max), "340282366920938463463374607431768211455");
  EXPECT_EQ(parseUint128Decimal("340282366920938463463374607431768211455"), max);
  EXPECT_EQ(parseUint128Decimal("+42"), static_cast<Uint128>(42));
  EXPECT_EQ(parseUint128Decimal("0001"), static_cast<Uint128>(1));
  for (const char* bad : {"", "+", "-1", "12a", " 1", "1 ", "++1", "340282366920938463463374607431768211456", "junk"})
    EXPECT_FALSE(parseUint128Decimal(bad).has_value()) << bad;
}

TEST(OpenQueue, FileStemIsTimePaddedToTwentyDigitsThenProcessId) {
  EXPECT_EQ(queueFileStem(1765971234567891234ull, 5120), "01765971234567891234_5120");
  EXPECT_EQ(queueFileStem(0, 7), "00000000000000000000_7");
  // Longer times are not cut.
  EXPECT_EQ(queueFileStem(pow10(20) + 5, 1), "100000000000000000005_1");
  // The ordinal order of names follows the order of times.
  EXPECT_LT(queueFileStem(999, 99999), queueFileStem(1000, 1));
}

TEST(OpenQueue, ExtensionTestIgnoresAsciiCaseAndNeedsANameBeforeTheDot) {
  // Only the last extension counts, and a name that is nothing but ".txt" has none. In "dir/..txt"
  // the file name is "..txt", so a single dot stands before the extension and that is enough.
  struct Case {
    const char* name;
    bool txt;
  } cases[] = {{"a.txt", true},       {"a.TXT", true},     {"a.Txt", true},   {".txt", false},
               {"a.txt.md", false},   {"a.md.txt", true},  {"atxt", false},   {"a.", false},
               {"a.tx", false},       {"a.txtx", false},   {"dir/..txt", true}, {"a.t\xc3\xa7t", false}};
  for (const auto& c : cases) EXPECT_EQ(hasExtensionCi(c.name, "txt"), c.txt) << c.name;
  // A byte that is not valid UTF-8 must simply compare unequal, without an exception.
  EXPECT_FALSE(hasExtensionCi("a.\xff", "txt"));
}

TEST(OpenQueue, IsTxtFileArgNeedsAnExistingRegularFileLinksFollowed) {
  TempDir dir;
  write_file(dir.path / "doc.TXT", "x");
  write_file(dir.path / "notes.md", "x");
  fs::create_directory(dir.path / "folder.txt");
  fs::create_symlink(dir.path / "doc.TXT", dir.path / "link.txt");
  // The link's own name ends in .txt, but following it leads to nothing, so it is refused just
  // like a missing file.
  fs::create_symlink(dir.path / "gone.txt", dir.path / "dangling.txt");
  EXPECT_TRUE(isTxtFileArg(dir.path / "doc.TXT"));
  EXPECT_TRUE(isTxtFileArg(dir.path / "link.txt"));
  EXPECT_FALSE(isTxtFileArg(dir.path / "notes.md"));
  EXPECT_FALSE(isTxtFileArg(dir.path / "folder.txt"));
  EXPECT_FALSE(isTxtFileArg(dir.path / "dangling.txt"));
  EXPECT_FALSE(isTxtFileArg(dir.path / "missing.txt"));
}

TEST(OpenQueue, ContentIsOneCompactArrayOfStringsWithUtf8Unescaped) {
  // Only the quote, the backslash and the line feed are escaped; the three-byte character goes
  // through as it is.
  EXPECT_EQ(serializeQueueContent({"/a b/\xed\x80\xbc.txt", "q\"\\\n"}),
            "[\"/a b/\xed\x80\xbc.txt\",\"q\\\"\\\\\\n\"]");
  EXPECT_EQ(serializeQueueContent({}), "[]");

  EXPECT_EQ(parseQueueContent(" \t\r\n[\"a\", \"b\"]\n"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(parseQueueContent("[]"), std::vector<std::string>{});
  // One wrong element, a second value after the array or one invalid byte makes the whole content
  // unusable; no part of it is answered. The vertical tab is refused because it is not JSON
  // whitespace.
  for (const char* bad : {"", "[\"a\", 1]", "{\"a\":1}", "\"a\"", "[\"a\"] [\"b\"]", "[\"a\"", "not json",
                          "[\"a\"]\v", "[\"\xff\"]", "[null]"})
    EXPECT_FALSE(parseQueueContent(bad).has_value()) << bad;
}

TEST(OpenQueue, WriterPublishesOneFileOfKeptPathsInOrderEachOnce) {
  TempDir dir;
  const fs::path queue = dir.path / kQueueFolderName;
  write_file(dir.path / "a.txt", "a");
  // The two names differ only in case, so this test needs a file system that tells them apart.
  write_file(dir.path / "A.TXT", "A");
  write_file(dir.path / "b.md", "b");
  const std::string a = (dir.path / "a.txt").string(), A = (dir.path / "A.TXT").string(),
                    b = (dir.path / "b.md").string();

  // Of the five paths two remain: b has the wrong extension, the second a is a repeat, and
  // missing.txt does not exist. Time 1234 and process id 42 make up the file name.
  ASSERT_TRUE(enqueueOpenPaths(queue, {a, A, b, a, (dir.path / "missing.txt").string()}, 1234, 42));
  // Letter case counts here: a.txt and A.TXT are two files.
  EXPECT_EQ(names_in(queue), std::vector<std::string>{"00000000000000001234_42.json"});
  EXPECT_EQ(read_file(queue / "00000000000000001234_42.json"), serializeQueueContent({a, A}));

  struct stat st {};
  ASSERT_EQ(::stat(queue.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(OpenQueue, WriterWithNothingToQueueCreatesNothing) {
  TempDir dir;
  const fs::path queue = dir.path / kQueueFolderName;
  write_file(dir.path / "b.md", "b");
  EXPECT_FALSE(enqueueOpenPaths(queue, {}, 1, 1));
  EXPECT_FALSE(enqueueOpenPaths(queue, {(dir.path / "b.md").string(), (dir.path / "x.txt").string()}, 1, 1));
  // The paths are filtered before the folder is made, so a call with nothing to queue leaves no
  // trace on disk.
  EXPECT_FALSE(fs::exists(queue));
}

TEST(OpenQueue, WriterTightensAnOpenFolderAndRefusesOneThatIsNotAFolderOfItsOwn) {
  TempDir dir;
  write_file(dir.path / "a.txt", "a");
  const std::string a = (dir.path / "a.txt").string();

  const fs::path open = dir.path / "open";
  // The mode is set in a separate step because the one given by create_directory is cut down by
  // the umask.
  fs::create_directory(open);
  ::chmod(open.c_str(), 0777);
  EXPECT_TRUE(enqueueOpenPaths(open, {a}, 1, 1));
  struct stat st {};
  ::stat(open.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A link in place of the folder is not followed.
  fs::create_directory(dir.path / "elsewhere");
  fs::create_directory_symlink(dir.path / "elsewhere", dir.path / "linked");
  // The write is refused as a whole, and the link's target must stay empty.
  EXPECT_FALSE(enqueueOpenPaths(dir.path / "linked", {a}, 1, 1));
  EXPECT_TRUE(names_in(dir.path / "elsewhere").empty());
}

TEST(OpenQueue, ReaderAnswersFilesInOrderOfWritingAndDeletesThem) {
  TempDir dir;
  const fs::path queue = dir.path / kQueueFolderName;
  for (const char* n : {"one.txt", "two.txt", "three.txt", "One.txt"}) write_file(dir.path / n, n);
  auto p = [&](const char* n) { return (dir.path / n).string(); };

  // Written out of order; the later time holds the earlier-named path.
  ASSERT_TRUE(enqueueOpenPaths(queue, {p("three.txt"), p("one.txt")}, 2000, 9));
  ASSERT_TRUE(enqueueOpenPaths(queue, {p("two.txt"), p("One.txt")}, 1000, 77777));
  // The names sort as 1000_77777, 2000_10, 2000_9. The first gives two.txt and One.txt, the second
  // adds only one.txt because two.txt was already answered, and the third adds only three.txt.
  ASSERT_TRUE(enqueueOpenPaths(queue, {p("one.txt"), p("two.txt")}, 2000, 10));

  // Ordinal order of names: the same time puts pid 10 before pid 9 (the pid is not padded).
  EXPECT_EQ(takePendingOpenFilePaths(queue),
            (std::vector<std::string>{p("two.txt"), p("One.txt"), p("one.txt"), p("three.txt")}));
  // Once its last file is taken, the reader removes the folder too, and a further call on the
  // absent folder answers an empty list.
  EXPECT_FALSE(fs::exists(queue));
  EXPECT_TRUE(takePendingOpenFilePaths(queue).empty());
}

TEST(OpenQueue, ReaderDropsBrokenFilesAndVanishedPathsButLeavesUnreadableOnes) {
  TempDir dir;
  const fs::path queue = dir.path / kQueueFolderName;
  // The mode has to be tightened here, since the reader skips a folder that others can write into
  // and would then answer nothing.
  fs::create_directory(queue);
  ::chmod(queue.c_str(), 0700);
  write_file(dir.path / "kept.txt", "k");
  write_file(dir.path / "later.txt", "l");
  const std::string kept = (dir.path / "kept.txt").string(), later = (dir.path / "later.txt").string();

  // The number 5 spoils the whole file, so its valid first path is lost with it; kept.txt reaches
  // the answer through the third file.
  write_file(queue / "00000000000000000001_1.json", "[\"" + kept + "\", 5]");
  write_file(queue / "00000000000000000002_1.json", "not json");
  // The extension is matched without regard to case. The deleted path is dropped on its own and
  // the other path in the same file survives.
  write_file(queue / "00000000000000000003_1.JSON", serializeQueueContent({(dir.path / "deleted.txt").string(), kept}));
  // A .tmp name marks a file still being written. If it were read, nothing in the answer would
  // show it, but it would be missing from the folder afterwards.
  write_file(queue / "00000000000000000004_1.tmp", serializeQueueContent({later}));
  fs::create_directory(queue / "00000000000000000005_1.json");  // cannot be read as a file
  // later.txt is new and kept.txt a repeat, so this file contributes one path, at the end.
  write_file(queue / "00000000000000000006_1.json", serializeQueueContent({later, kept}));

  EXPECT_EQ(takePendingOpenFilePaths(queue), (std::vector<std::string>{kept, later}));
  // The half-written file and the unreadable entry stay, and so does the folder.
  EXPECT_EQ(names_in(queue), (std::vector<std::string>{"00000000000000000004_1.tmp", "00000000000000000005_1.json"}));
}

TEST(OpenQueue, ReaderPutsHeldPathsFirstAndAnswersEachPathOnce) {
  TempDir dir;
  const fs::path queue = dir.path / kQueueFolderName;
  write_file(dir.path / "a.txt", "a");
  write_file(dir.path / "b.txt", "b");
  const std::string a = (dir.path / "a.txt").string(), b = (dir.path / "b.txt").string();
  ASSERT_TRUE(enqueueOpenPaths(queue, {b, a}, 5, 5));
  // Held paths go through the same checks as queued ones: gone.txt is dropped for not existing.
  // The queued file then holds b and a, of which only b is new.
  EXPECT_EQ(takePendingOpenFilePaths(queue, {a, (dir.path / "gone.txt").string()}),
            (std::vector<std::string>{a, b}));
}

TEST(OpenQueue, ReaderIgnoresAFolderThatOthersCanWriteInto) {
  TempDir dir;
  const fs::path queue = dir.path / kQueueFolderName;
  write_file(dir.path / "a.txt", "a");
  // The writer creates the folder with mode 0700, so it is the chmod afterwards that makes the
  // reader turn away. The file is neither read nor deleted.
  ASSERT_TRUE(enqueueOpenPaths(queue, {(dir.path / "a.txt").string()}, 5, 5));
  ::chmod(queue.c_str(), 0777);
  EXPECT_TRUE(takePendingOpenFilePaths(queue).empty());
  EXPECT_EQ(names_in(queue).size(), 1u);
}

TEST(OpenQueue, PurgeDeletesStaleAndUnnamedEntriesAndKeepsNewerOnes) {
  TempDir dir;
  const fs::path queue = dir.path / kQueueFolderName;
  fs::create_directory(queue);
  ::chmod(queue.c_str(), 0700);
  const Uint128 start = 1765971234567891234ull;
  const std::string startText = uint128ToDecimal(start);
  // An entry goes if the text before its underscore is no number or is less than the start time.
  // "01765971234567891233" is one below it, "-5" and "junk" do not parse, and a name without an
  // underscore is judged as a whole.
  const char* deleted[] = {"junk_1.json", "abc.json", "0_1.json", "01765971234567891233_4.json", "-5_1.json",
                           "\xff\xfe_1.json", "00000000000000000001_2.tmp", "nounderscore"};
  // A time equal to the start is kept, with a plus sign or leading zeros making no difference.
  // Twenty nines exceed 64 bits and still count as a later time, which needs the 128-bit parser.
  const std::vector<std::string> kept = {"+" + startText + "_1.json", "01765971234567891234_3.json",
                                         "01765971234567891235_3.tmp", "99999999999999999999",
                                         "00000000000000000009_1.dir"};
  for (const char* n : deleted) write_file(queue / n, "[]");
  for (const auto& n : kept) {
    // This entry is skipped because it has to be a folder, made separately below; written as a
    // file with such an old time it would be purged.
    if (n.ends_with(".dir")) continue;
    write_file(queue / n, "[]");
  }
  fs::create_directory(queue / "00000000000000000009_1.dir");  // an old folder is never removed

  purgeStaleQueueFiles(queue, start);
  // The copy is sorted to match names_in, which returns its names sorted.
  auto expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(queue), expected);

  // A missing folder is no failure.
  purgeStaleQueueFiles(dir.path / "absent", start);
}

TEST(OpenQueue, WriterRecreatesAFolderThatVanishesBeforeItsWrite) {
  // The reader removes an empty folder; a writer that created it just before must not lose its file.
  TempDir dir;
  const fs::path queue = dir.path / kQueueFolderName;
  write_file(dir.path / "a.txt", "a");
  const std::string a = (dir.path / "a.txt").string();
  // Being static, the counter can be used by the lambda without a capture. It keeps its value when
  // the test runs again in the same process, hence the reset on the next line.
  static int removals;
  removals = 0;
  detail::afterQueueFolderCreated = [](const fs::path& folder) {
    // rmdir succeeds only on an empty folder, so it cannot take a published file with it. The
    // count of one expected below proves that the folder really disappeared, and that success did
    // not come from an undisturbed write.
    if (::rmdir(folder.c_str()) == 0) ++removals;
  };
  const bool published = enqueueOpenPaths(queue, {a}, 100, 1);
  // The hook is global, so it is cleared before the checks; otherwise later writes in this process
  // would lose their folder as well.
  detail::afterQueueFolderCreated = nullptr;
  EXPECT_EQ(removals, 1);
  EXPECT_TRUE(published);
  EXPECT_EQ(takePendingOpenFilePaths(queue), std::vector<std::string>{a});
}
