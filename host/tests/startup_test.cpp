/*
 * Covers the steps before the main window is in use: turning command line arguments into file
 * paths, finding the window by its title, running work on a thread with a large stack and adding
 * engine flags. The window search gets its lookup and its sleep as functions, so its timing is
 * checked from recorded calls without waiting. The stack test starts a real thread and reads the
 * stack size from inside it.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/app_config.hpp"
#include "core/startup.hpp"
#include "startup_test_support.hpp"

namespace fs = std::filesystem;
using namespace glsm::startup;
using glsm::config::kMainTitleEnglish;
using glsm::config::kMainTitleKorean;
using glsm::testing::TempDir;
using glsm::testing::write_file;
using namespace std::chrono_literals;

TEST(StartupPaths, RelativePathsAreMadeAbsoluteAgainstTheWorkingFolder) {
  // Single dots and double slashes go away, but ".." stays, because dropping it with the folder
  // before it would lead elsewhere if that folder were a link. An absolute path ignores the
  // working folder.
  struct Case {
    const char* in;
    const char* cwd;
    const char* out;
  } cases[] = {{"a.txt", "/home/u", "/home/u/a.txt"},
               {"./a.txt", "/home/u", "/home/u/a.txt"},
               {"sub/./a.txt", "/home/u/", "/home/u/sub/a.txt"},
               {"../a.txt", "/home/u", "/home/u/../a.txt"},
               {"/x//y/A.TXT", "/home/u", "/x/y/A.TXT"},
               {"/", "/home", "/"}};
  for (const auto& c : cases) EXPECT_EQ(makeAbsolute(c.in, c.cwd).string(), c.out) << c.in;
}

TEST(StartupPaths, CommandLineKeepsTxtFilesInOrderAndIgnoresEverythingElse) {
  TempDir dir;
  fs::create_directory(dir.path / "sub");
  write_file(dir.path / "sub" / "b.TXT", "b");
  write_file(dir.path / "a.txt", "a");
  write_file(dir.path / "c.md", "c");
  // The ending is compared without regard to case, so b.TXT passes. Options, empty arguments,
  // other endings and missing files are dropped. The file a.txt is named twice, once absolute and
  // once relative, and both stay: duplicates are not merged.
  const auto got = collectCommandLinePaths(
      {"sub/b.TXT", "--help", "", "c.md", (dir.path / "a.txt").string(), "missing.txt", "a.txt"}, dir.path);
  EXPECT_EQ(got, (std::vector<std::string>{(dir.path / "sub" / "b.TXT").string(), (dir.path / "a.txt").string(),
                                           (dir.path / "a.txt").string()}));
}

TEST(WindowSearch, TriesKoreanThenEnglishTitleTwentyTimesFiftyMillisecondsApart) {
  std::vector<std::string> asked;
  std::vector<std::chrono::milliseconds> slept;
  auto sleep = [&](std::chrono::milliseconds d) { slept.push_back(d); };

  auto none = searchMainWindow({kMainTitleKorean, kMainTitleEnglish},
                                 [&](const std::string& t) -> std::optional<std::uint64_t> {
                                   asked.push_back(t);
                                   return std::nullopt;
                                 },
                                 sleep);
  EXPECT_FALSE(none);
  // Twenty rounds with two titles each.
  EXPECT_EQ(asked.size(), 40u);
  EXPECT_EQ(asked[0], "퀼마크");
  EXPECT_EQ(asked[1], "Quillmark");
  // There is a sleep after every failed round, the last one included.
  EXPECT_EQ(slept, std::vector<std::chrono::milliseconds>(20, 50ms));

  asked.clear();
  slept.clear();
  int round = 0;
  auto found = searchMainWindow({kMainTitleKorean, kMainTitleEnglish},
                                  [&](const std::string& t) -> std::optional<std::uint64_t> {
                                    asked.push_back(t);
                                    // The counter moves only when the English title is asked for,
                                    // so it counts rounds. The hit comes in the third: 3 x 2 = 6
                                    // questions, with sleeps after the first two rounds.
                                    if (t == kMainTitleEnglish && ++round == 3) return 77;
                                    return std::nullopt;
                                  },
                                  sleep);
  // A hit returns at once, without another sleep.
  EXPECT_EQ(found, 77u);
  EXPECT_EQ(asked.size(), 6u);
  EXPECT_EQ(slept.size(), 2u);
}

TEST(LargeStack, RunsTheBodyOnAThreadWithTheAskedStack) {
  std::size_t seen = 0;
  std::thread::id bodyThread;
  // The call waits for the body to end, which keeps the references to the locals above valid and
  // lets the results be read right after it.
  auto result = runOnLargeStack(
      [&] {
        bodyThread = std::this_thread::get_id();
        pthread_attr_t attr;
        pthread_getattr_np(pthread_self(), &attr);
        // Asks the running thread for its size, so the value is what it really got and not just
        // what was requested.
        pthread_attr_getstacksize(&attr, &seen);
        pthread_attr_destroy(&attr);
        // Uses most of the stack, which a default thread of a small-stack system would not survive.
        volatile char big[6 * 1024 * 1024];
        // The first element lies deepest in the stack, so writing both ends touches its whole
        // span; volatile keeps the compiler from dropping the writes.
        big[0] = 1;
        big[sizeof big - 1] = big[0];
      },
      kConfigThreadStackBytes, "glsm-config");
  EXPECT_EQ(result, LargeStackResult::Ok);
  EXPECT_GE(seen, kConfigThreadStackBytes);
  EXPECT_NE(bodyThread, std::this_thread::get_id());

  // An exception leaving a thread would end the process, so it is caught there and reported as a
  // result.
  EXPECT_EQ(runOnLargeStack([] { throw std::runtime_error("x"); }, kConfigThreadStackBytes, "glsm-config"),
            LargeStackResult::BodyFailed);
}

TEST(EngineFlags, TheScriptHeapGrowsByHalfUnlessTheUserSetsTheScriptEngine) {
  const std::string ours = "--js-flags=--heap-growing-percent=50";
  // A blank string counts as empty, and other options are kept with ours added after a space. If
  // --js-flags is present anywhere in the string, it comes back unchanged.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ours},
      {"  ", ours},
      {"--disable-gpu", "--disable-gpu " + ours},
      {"--js-flags=--max-old-space-size=512", "--js-flags=--max-old-space-size=512"},
      {"--disable-gpu --js-flags=--expose-gc", "--disable-gpu --js-flags=--expose-gc"},
  };
  for (const auto& [given, wanted] : cases) EXPECT_EQ(glsm::startup::engineFlagsWithMemoryLimits(given), wanted) << given;
}
