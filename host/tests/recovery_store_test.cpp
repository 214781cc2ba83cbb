// The recovery store: its file format, the texts it builds from parts and patches counted in
// UTF-16 units, and what it does with files it cannot read.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <nlohmann/json.hpp>

#include "core/recovery_commands.hpp"
#include "core/recovery_file.hpp"
#include "core/recovery_store.hpp"
#include "test_support.hpp"

using namespace glsm;
using glsm::test::TempDir;
namespace fs = std::filesystem;

namespace {

// 'ÿc1' colour code, Korean, a character outside the BMP (two UTF-16 units) and a line feed.
const std::string kText = "\xC3\xBF" "c1\xEA\xB0\x80\xEB\x82\x98 \xF0\x9F\x98\x80\nend";  // 12 UTF-16 units

std::string recordOf(const std::string& key, const std::string& text, long long savedAt = 5) {
  return core::encodeRecoveryRecord({key, R"({"path":null})", savedAt, text});
}

std::vector<core::RecoveryRecord> reopened(const std::string& folder) {
  core::RecoveryStore store(folder);
  store.open();
  return store.documents();
}

}  // namespace

TEST(RecoveryFile, RoundTripAndTheWaysABadFileIsToldApart) {
  const std::string whole = recordOf("doc-1", kText, 1234);
  auto back = core::decodeRecoveryRecord(whole);
  ASSERT_TRUE(std::holds_alternative<core::RecoveryRecord>(back));
  EXPECT_EQ(std::get<core::RecoveryRecord>(back).text, kText);
  EXPECT_EQ(std::get<core::RecoveryRecord>(back).savedAtMs, 1234);
  EXPECT_EQ(std::get<core::RecoveryRecord>(back).info, R"({"path":null})");

  const std::string headerEnd = whole.substr(0, whole.find('\n', 16) + 1);
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"", "not a recovery file"},
      {"GLSM-RECOVERY 2\n{}\n", "not a recovery file"},
      {"GLSM-RECOVERY 1\n{\"key\":", "the header is cut short"},
      {"GLSM-RECOVERY 1\n{nope}\nx", "the header does not read"},
      {"GLSM-RECOVERY 1\n{\"key\":\"../x\",\"info\":{},\"savedAt\":1,\"textBytes\":0}\n", "the header lacks its fields"},
      {whole.substr(0, whole.size() - 1), "bytes instead of"},  // cut short by one byte
      {whole + "x", "bytes instead of"},
      {headerEnd.substr(0, headerEnd.size()) + std::string(whole.size() - headerEnd.size(), '\xFF'), "not UTF-8"},
  };
  for (const auto& [bytes, reason] : bad) {
    auto r = core::decodeRecoveryRecord(bytes);
    ASSERT_TRUE(std::holds_alternative<std::string>(r)) << reason;
    EXPECT_NE(std::get<std::string>(r).find(reason), std::string::npos) << std::get<std::string>(r);
  }
  EXPECT_EQ(core::recoveryKeyOfFileName("doc-lx1_2.rec"), "doc-lx1_2");
  for (const char* name : {"doc.rec.tmp", ".rec", "a b.rec", "doc-1.txt"}) EXPECT_EQ(core::recoveryKeyOfFileName(name), "");
}

TEST(RecoveryStore, PartsAndPatchesCountUtf16UnitsAndEndOnDiskByteForByte) {
  TempDir dir;
  const std::string folder = dir.str("state/recovery");
  {
    core::RecoveryStore store(folder, [] { return 1000LL; });
    store.open();
    // The whole text in two parts: "ÿc1가" is 7 bytes and 4 units.
    EXPECT_EQ(store.writeText("doc-a", R"({"name":"a"})", 0, kText.substr(0, 7), false, 12), std::nullopt);
    EXPECT_EQ(store.writeText("doc-a", R"({"name":"a"})", 4, kText.substr(7), true, 12), std::nullopt);
    // Replace the emoji (units 6 and 7) with "xy", then append at the end.
    EXPECT_EQ(store.patchText("doc-a", R"({"name":"a2"})", 6, 2, "xy", 12), std::nullopt);
    EXPECT_EQ(store.patchText("doc-a", R"({"name":"a2"})", 12, 0, "\xED\x95\x9C", 13), std::nullopt);
    ASSERT_TRUE(store.flush(std::chrono::seconds(5)));
  }
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const auto docs = reopened(folder);
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].key, "doc-a");
  EXPECT_EQ(docs[0].text, "\xC3\xBF" "c1\xEA\xB0\x80\xEB\x82\x98 xy\nend\xED\x95\x9C");
  EXPECT_EQ(docs[0].info, R"({"name":"a2"})");
  EXPECT_EQ(docs[0].savedAtMs, 1000);
}

TEST(RecoveryStore, AnEditThatDoesNotFitIsRefusedAndTheLastVersionStays) {
  TempDir dir;
  core::RecoveryStore store(dir.str());
  store.open();
  ASSERT_EQ(store.writeText("doc-b", "{}", 0, "abcdef", true, 6), std::nullopt);
  const std::vector<std::function<std::optional<std::string>()>> refused = {
      [&] { return store.patchText("doc-b", "{}", 7, 0, "x", 7); },         // past the end
      [&] { return store.patchText("doc-b", "{}", 4, 3, "", 3); },          // removes past the end
      [&] { return store.patchText("doc-b", "{}", 0, 1, "xy", 6); },        // the page counts another length
      [&] { return store.patchText("doc-unknown", "{}", 0, 0, "x", 1); },   // no base text
      [&] { return store.writeText("doc-b", "{}", 3, "x", true, 4); },      // a part without its start
      [&] { return store.writeText("doc-b", "{}", 0, "xyz", true, 4); },    // parts shorter than announced
      [&] { return store.writeText("../evil", "{}", 0, "x", true, 1); },    // not a file name of the store
  };
  for (auto& edit : refused) {
    auto error = edit();
    ASSERT_TRUE(error.has_value());
  }
  ASSERT_TRUE(store.flush(std::chrono::seconds(5)));
  const auto docs = store.documents();
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].text, "abcdef");
  auto onDisk = core::decodeRecoveryRecord(glsm::test::readBytes(dir.path() / "doc-b.rec"));
  ASSERT_TRUE(std::holds_alternative<core::RecoveryRecord>(onDisk));
  EXPECT_EQ(std::get<core::RecoveryRecord>(onDisk).text, "abcdef");
  // A patch after the refusals still fits the last accepted version.
  EXPECT_EQ(store.patchText("doc-b", "{}", 6, 0, "g", 7), std::nullopt);
  store.remove("doc-b");
  ASSERT_TRUE(store.flush(std::chrono::seconds(5)));
  EXPECT_FALSE(fs::exists(dir.path() / "doc-b.rec"));
  EXPECT_TRUE(store.documents().empty());
}

TEST(RecoveryStore, ASavedDocumentsTextIsSetAsideAndItsNextChangeMakesItACopyAgain) {
  TempDir dir;
  core::RecoveryStore store(dir.str());
  store.open();
  ASSERT_EQ(store.writeText("doc-s", R"({"n":1})", 0, "abc", false, 6), std::nullopt);
  ASSERT_EQ(store.writeText("doc-s", R"({"n":1})", 3, "def", true, 6), std::nullopt);
  ASSERT_EQ(store.patchText("doc-s", R"({"n":1})", 6, 0, "g", 7, 0), std::nullopt);
  ASSERT_TRUE(store.flush(std::chrono::seconds(5)));
  ASSERT_TRUE(fs::exists(dir.path() / "doc-s.rec"));

  // saved: the file goes, nothing is listed, and a change has no copy to go to
  ASSERT_EQ(store.setAside("doc-s", 7, 1), std::nullopt);
  ASSERT_TRUE(store.flush(std::chrono::seconds(5)));
  EXPECT_FALSE(fs::exists(dir.path() / "doc-s.rec"));
  EXPECT_TRUE(store.documents().empty());
  EXPECT_TRUE(store.patchText("doc-s", "{}", 7, 0, "x", 8, 0).has_value());

  // the next change: an empty last part makes the text set aside a copy, and the change follows
  ASSERT_EQ(store.writeText("doc-s", R"({"n":2})", 7, "", true, 7), std::nullopt);
  ASSERT_EQ(store.patchText("doc-s", R"({"n":2})", 0, 1, "A", 7, 0), std::nullopt);
  ASSERT_TRUE(store.flush(std::chrono::seconds(5)));
  auto docs = store.documents();
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].text, "Abcdefg");
  EXPECT_EQ(docs[0].info, R"({"n":2})");
  EXPECT_TRUE(fs::exists(dir.path() / "doc-s.rec"));

  // a length or change count the store does not hold: out of step, and the document is forgotten
  for (auto [length, sequence] : {std::pair<std::size_t, std::uint32_t>{8, 1}, {7, 0}}) {
    ASSERT_EQ(store.writeText("doc-t", "{}", 0, "1234567", true, 7), std::nullopt);
    ASSERT_EQ(store.patchText("doc-t", "{}", 7, 0, "", 7, 0), std::nullopt);
    auto error = store.setAside("doc-t", length, sequence);
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("out of step"), std::string::npos) << *error;
    EXPECT_TRUE(store.writeText("doc-t", "{}", 7, "", true, 7).has_value()) << "nothing was set aside";
    ASSERT_TRUE(store.flush(std::chrono::seconds(5)));
    EXPECT_FALSE(fs::exists(dir.path() / "doc-t.rec"));
  }
}

TEST(RecoveryStore, AnUnreadableFileIsReportedAndKeptWhileWholeOnesAreTaken) {
  TempDir dir;
  const std::string cut = recordOf("doc-cut", "the whole text").substr(0, 60);
  glsm::test::writeBytes(dir.path() / "doc-cut.rec", cut);
  glsm::test::writeBytes(dir.path() / "doc-ok.rec", recordOf("doc-ok", kText));
  glsm::test::writeBytes(dir.path() / "doc-other.rec", recordOf("doc-ok", "named for another"));
  glsm::test::writeBytes(dir.path() / ".doc-ok.rec.0123456789ab.tmp", "half");
  glsm::test::writeBytes(dir.path() / "notes.txt", "not ours");
  fs::create_directory(dir.path() / "doc-dir.rec");

  core::RecoveryStore store(dir.str());
  store.open();
  std::vector<std::string> names;
  for (const auto& u : store.unreadable()) names.push_back(u.fileName);
  EXPECT_EQ(names, (std::vector<std::string>{"doc-cut.rec", "doc-dir.rec", "doc-other.rec"}));
  const auto docs = store.documents();
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].text, kText);

  // Neither a write nor a removal under a kept file's name touches it.
  EXPECT_TRUE(store.writeText("doc-cut", "{}", 0, "new", true, 3).has_value());
  store.remove("doc-cut");
  ASSERT_TRUE(store.flush(std::chrono::seconds(5)));
  EXPECT_EQ(glsm::test::readBytes(dir.path() / "doc-cut.rec"), cut);
  EXPECT_FALSE(fs::exists(dir.path() / ".doc-ok.rec.0123456789ab.tmp"));
  EXPECT_TRUE(fs::exists(dir.path() / "notes.txt"));
}

TEST(RecoveryStore, AFileThatCannotBeWrittenIsReportedOnceTriedAgainAndTheTextIsStillHeld) {
  TempDir dir;
  glsm::test::writeBytes(dir.path() / "file", "a file where the folder would be");
  core::RecoveryStore store(dir.str("file/recovery"), {}, std::chrono::milliseconds(20));
  EXPECT_TRUE(store.open());
  std::mutex m;
  std::vector<std::optional<std::string>> told;
  store.setWriteStatusListener([&](const std::optional<std::string>& failure) {
    std::lock_guard<std::mutex> lock(m);
    told.push_back(failure);
  });
  auto toldNow = [&] {
    std::lock_guard<std::mutex> lock(m);
    return told;
  };
  EXPECT_EQ(store.writeText("doc-w", "{}", 0, "abc", true, 3), std::nullopt);  // taken all the same
  auto error = [&] {
    for (int i = 0; i < 500 && toldNow().empty(); ++i) ::usleep(10000);
    return toldNow();
  }();
  ASSERT_EQ(error.size(), 1u) << "told without another edit or a flush";
  ASSERT_TRUE(error[0].has_value());
  EXPECT_EQ(error[0]->rfind("recovery copy not written: ", 0), 0u) << *error[0];
  EXPECT_EQ(store.currentWriteFailure(), error[0]);
  // retries (one per interval) and further edits tell nothing new
  ::usleep(150000);
  EXPECT_EQ(store.patchText("doc-w", "{}", 3, 0, "d", 4, 0u), std::nullopt);
  ASSERT_TRUE(store.flush(std::chrono::seconds(5)));
  EXPECT_EQ(toldNow().size(), 1u);
  EXPECT_EQ(store.documents().at(0).text, "abcd");

  // the disk has room again: the next retry writes the file and says so; a new failure is told again
  fs::remove(dir.path() / "file");
  for (int i = 0; i < 500 && toldNow().size() < 2; ++i) ::usleep(10000);
  ASSERT_EQ(toldNow().size(), 2u);
  EXPECT_EQ(toldNow()[1], std::nullopt);
  EXPECT_EQ(store.currentWriteFailure(), std::nullopt);
  auto onDisk = core::decodeRecoveryRecord(glsm::test::readBytes(dir.path() / "file" / "recovery" / "doc-w.rec"));
  ASSERT_TRUE(std::holds_alternative<core::RecoveryRecord>(onDisk));
  EXPECT_EQ(std::get<core::RecoveryRecord>(onDisk).text, "abcd");
  fs::remove(dir.path() / "file" / "recovery" / "doc-w.rec");
  fs::create_directory(dir.path() / "file" / "recovery" / "doc-w.rec");  // not a file: never replaced
  EXPECT_EQ(store.patchText("doc-w", "{}", 4, 0, "e", 5, 1u), std::nullopt);
  for (int i = 0; i < 500 && toldNow().size() < 3; ++i) ::usleep(10000);
  ASSERT_EQ(toldNow().size(), 3u);
  EXPECT_TRUE(toldNow()[2].has_value());
  store.remove("doc-w");  // the failing document goes: nothing fails any more
  for (int i = 0; i < 500 && toldNow().size() < 4; ++i) ::usleep(10000);
  ASSERT_EQ(toldNow().size(), 4u);
  EXPECT_EQ(toldNow()[3], std::nullopt);
  store.setWriteStatusListener({});
}

TEST(RecoveryStore, ChangesAreHeldAtOnceAndWrittenAtMostOncePerInterval) {
  TempDir dir;
  core::RecoveryStore store(dir.str(), {}, std::chrono::milliseconds(400));
  store.open();
  const auto file = dir.path() / "doc-t.rec";
  auto textOnDisk = [&]() -> std::string {
    auto bytes = glsm::test::readBytes(file);
    auto record = core::decodeRecoveryRecord(bytes);
    return std::holds_alternative<core::RecoveryRecord>(record) ? std::get<core::RecoveryRecord>(record).text : "";
  };
  ASSERT_EQ(store.writeText("doc-t", "{}", 0, "a", true, 1), std::nullopt);
  for (int i = 0; i < 500 && !fs::exists(file); ++i) ::usleep(2000);
  EXPECT_EQ(textOnDisk(), "a") << "the first version is written at once";
  const auto start = std::chrono::steady_clock::now();
  for (std::uint32_t i = 0; i < 5; ++i) ASSERT_EQ(store.patchText("doc-t", "{}", 1 + i, 0, "b", 2 + i, i), std::nullopt);
  // held at once (a reloaded page reads them), on disk only when the interval has passed
  EXPECT_EQ(store.documents().at(0).text, "abbbbb");
  if (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(300)) EXPECT_EQ(textOnDisk(), "a");
  for (int i = 0; i < 500 && textOnDisk() != "abbbbb"; ++i) ::usleep(2000);
  EXPECT_EQ(textOnDisk(), "abbbbb");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  // a flush does not wait for the interval
  ASSERT_EQ(store.patchText("doc-t", "{}", 6, 0, "c", 7, 5u), std::nullopt);
  ASSERT_TRUE(store.flush(std::chrono::seconds(5)));
  EXPECT_EQ(textOnDisk(), "abbbbbc");
}

TEST(RecoveryStore, AChangeThatDoesNotFollowTheLastOneTakenIsOutOfStepUntilAWholeText) {
  TempDir dir;
  core::RecoveryStore store(dir.str());
  store.open();
  ASSERT_EQ(store.writeText("doc-s", "{}", 0, "ab", true, 2), std::nullopt);
  EXPECT_EQ(store.sequenceOf("doc-s"), 0u);
  EXPECT_EQ(store.patchText("doc-s", "{}", 2, 0, "c", 3, 0u), std::nullopt);
  EXPECT_EQ(store.sequenceOf("doc-s"), 1u);
  // a change lost on the way: the next one names a sequence the store never took
  auto gap = store.patchText("doc-s", "{}", 3, 0, "e", 4, 2u);
  ASSERT_TRUE(gap.has_value());
  EXPECT_NE(gap->find("out of step"), std::string::npos);
  EXPECT_TRUE(store.patchText("doc-s", "{}", 3, 0, "e", 4, 0u).has_value()) << "an old number again";
  // an empty change carries a new description and counts as one
  EXPECT_EQ(store.patchText("doc-s", R"({"name":"n"})", 3, 0, "", 3, 1u), std::nullopt);
  EXPECT_EQ(store.sequenceOf("doc-s"), 2u);
  ASSERT_EQ(store.writeText("doc-s", "{}", 0, "whole", true, 5), std::nullopt);
  EXPECT_EQ(store.sequenceOf("doc-s"), 0u);
  ASSERT_TRUE(store.flush(std::chrono::seconds(5)));
  EXPECT_EQ(store.documents().at(0).text, "whole");
}

TEST(RecoveryStore, OneProcessAtATimeHasTheFolder) {
  TempDir dir;
  const std::string folder = dir.str("recovery");
  const std::string child = "held";
  const pid_t pid = ::fork();
  if (pid == 0) {
    core::RecoveryStore other(folder);
    if (!other.open()) ::_exit(2);
    glsm::test::writeBytes(dir.path() / child, "");
    ::sleep(5);  // ended by the parent
    ::_exit(0);
  }
  ASSERT_GT(pid, 0);
  for (int i = 0; i < 200 && !fs::exists(dir.path() / child); ++i) ::usleep(10000);
  {
    core::RecoveryStore second(folder);
    EXPECT_FALSE(second.open());
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  core::RecoveryStore after(folder);  // the lock went with the process
  EXPECT_TRUE(after.open());
}

TEST(RecoveryCommands, ReadAnswersTheTextsAndWhetherTheFileChangedSinceTheCopy) {
  TempDir dir;
  const std::string file = dir.str("a.txt");
  glsm::test::writeBytes(file, "on disk");
  core::RecoveryStore store(dir.str("recovery"), [] { return 1000LL; });  // 1970: older than any file
  store.open();
  core::CommandContext c;
  c.recovery = &store;
  const std::string info = nlohmann::json({{"path", file}}).dump();
  ASSERT_TRUE(core::writeRecoveryText(c, "doc-old", info, 0, kText, true, 12).ok);
  ASSERT_TRUE(core::writeRecoveryText(c, "doc-new", R"({"path":null,"name":"New 01"})", 0, "x", true, 1).ok);
  EXPECT_FALSE(core::writeRecoveryText(c, "doc-bad", "[1]", 0, "x", true, 1).ok);
  int flushed = 0;
  c.hooks.recoveryFlushed = [&] { ++flushed; };
  ASSERT_TRUE(core::flushRecoveryStore(c).ok);
  EXPECT_EQ(flushed, 1);

  auto answer = nlohmann::json::parse(core::readRecoveryDocuments(c).payload);
  ASSERT_EQ(answer["documents"].size(), 2u);
  EXPECT_EQ(answer["documents"][0]["key"], "doc-new");
  EXPECT_EQ(answer["documents"][0]["fileNewer"], false);
  EXPECT_EQ(answer["documents"][0]["info"]["name"], "New 01");
  EXPECT_EQ(answer["documents"][1]["text"], kText);
  EXPECT_EQ(answer["documents"][1]["fileNewer"], true);
  EXPECT_EQ(answer["unreadable"], nlohmann::json::array());

  EXPECT_EQ(answer["documents"][0]["sequence"], 0);
  EXPECT_TRUE(answer["writeFailure"].is_null());

  core::CommandContext off;
  EXPECT_EQ(core::readRecoveryDocuments(off).payload, "command `read_recovery_documents` is not available in this build");
  // another running instance has the folder: this one says so instead of failing
  core::CommandContext second;
  second.recoveryKeptElsewhere = "/state/recovery";
  auto elsewhere = nlohmann::json::parse(core::readRecoveryDocuments(second).payload);
  EXPECT_EQ(elsewhere["keptElsewhere"], "/state/recovery");
  EXPECT_EQ(elsewhere["documents"], nlohmann::json::array());
}
