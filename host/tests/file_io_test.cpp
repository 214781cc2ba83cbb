/*
 * Checks that code taking a document or font path refuses whatever is not a regular file once
 * links are followed, and refuses it without blocking. SpecialPaths builds one path of each kind
 * in a temporary folder and pairs each refused one with the error text it should give. Reads go
 * through answersAtOnce, because opening a pipe with no writer would otherwise hang the test run.
 * The same set of paths is then put through the platform readers, a host command, the start
 * argument and queue code, saving, and the font commands.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>

#include "core/dispatch.hpp"
#include "core/font_face_name.hpp"
#include "core/open_queue.hpp"
#include "platform/file_io.hpp"
#include "platform/system_error.hpp"
#include "test_support.hpp"

using namespace glsm;
namespace fs = std::filesystem;

namespace {

// Every special kind of path a document path can turn into, links followed.
struct SpecialPaths {
  test::TempDir dir;
  std::string file, fileLink, folder, pipe, pipeLink, nullLink, zeroLink, socket;
  // Stays open for the life of the struct and is closed in the destructor, whose body runs before
  // the temporary folder member is destroyed.
  int socketFd = -1;

  SpecialPaths() {
    file = dir.str("plain.txt");
    test::writeBytes(file, "text");
    fileLink = dir.str("link.txt");
    fs::create_symlink(file, fileLink);
    folder = dir.str("folder.txt");
    fs::create_directory(folder);
    pipe = dir.str("pipe.txt");
    // Mode 0600 lets the test's own user open both ends, so a refusal comes from the kind of file
    // and not from its permissions.
    EXPECT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    pipeLink = dir.str("pipe-link.txt");
    fs::create_symlink(pipe, pipeLink);
    nullLink = dir.str("null.txt");
    fs::create_symlink("/dev/null", nullLink);
    zeroLink = dir.str("zero.txt");
    fs::create_symlink("/dev/zero", zeroLink);
    socket = dir.str("socket.txt");
    socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Zeroed first, so that the copy below, which takes at most one byte less than sun_path holds,
    // leaves a terminating zero after the path.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socket.copy(address.sun_path, sizeof address.sun_path - 1);
    // Binding is what creates the socket's entry in the folder; the descriptor alone has no path
    // to test.
    EXPECT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  ~SpecialPaths() { ::close(socketFd); }

  struct Refused {
    std::string path;
    std::string text;
  };
  // The two working paths, file and fileLink, are left out. A link gives the text of its target's
  // kind, so pipe and pipeLink share one message.
  std::vector<Refused> refused() const {
    return {
        {folder, "not a regular file: the path names a folder"},
        {pipe, "not a regular file: the path names a named pipe"},
        {pipeLink, "not a regular file: the path names a named pipe"},
        {nullLink, "not a regular file: the path names a device"},
        {zeroLink, "not a regular file: the path names a device"},
        {socket, "not a regular file: the path names a socket or another special file"},
    };
  }
};

// Runs a read that must answer at once. A read that waits on the pipe instead is released by a
// writer's open, so the test fails rather than hangs.
template <typename Result>
Result answersAtOnce(const std::string& pipe, std::function<Result()> read) {
  // launch::async forces a second thread. A deferred task would run only inside get(), and the
  // timed wait would never report it ready.
  auto pending = std::async(std::launch::async, std::move(read));
  if (pending.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
    ADD_FAILURE() << "the read waited on the pipe";
    // One writer's open releases one waiting open; a read that goes on to wait on it again is
    // released again.
    do {
      // O_NONBLOCK keeps this thread from blocking as well: with no reader on the pipe the open
      // fails at once and the loop tries again. When a reader is waiting, the open succeeds, and
      // closing it gives that reader end of file.
      const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
    } while (pending.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready);
  }
  // Reached only when the task is finished. Leaving earlier would not help, since the destructor
  // of a future from std::async waits for its task too. It also means lambdas that capture by
  // reference cannot outlive the caller's variables.
  return pending.get();
}

// Turns both outcomes into text, so one comparison covers them: a read that wrongly succeeds shows
// up as, say, "read 64 bytes" beside the expected error.
std::string errorTextOf(const platform::ReadResult& r) {
  auto* e = std::get_if<platform::IoError>(&r);
  return e ? platform::systemErrorText(e->code) : "read " + std::to_string(std::get<std::string>(r).size()) + " bytes";
}

}  // namespace

TEST(RegularFileCheck, OnlyRegularFilesLinksFollowedAreRead) {
  SpecialPaths p;
  EXPECT_TRUE(platform::isRegularFile(p.file));
  EXPECT_TRUE(platform::isRegularFile(p.fileLink));
  EXPECT_FALSE(platform::regularFileError(p.fileLink));
  EXPECT_EQ(std::get<std::string>(platform::readWholeFile(p.fileLink)), "text");
  // The limit cuts the content without making it an error: 2 of the 4 bytes in "text" come back.
  EXPECT_EQ(std::get<std::string>(platform::readFileUpTo(p.file, 2)), "te");
  // A path that does not exist keeps its ordinary system code and gets none of the "not a regular
  // file" texts.
  EXPECT_EQ(platform::regularFileError(p.dir.str("missing.txt"))->code, ENOENT);

  for (const auto& c : p.refused()) {
    EXPECT_FALSE(platform::isRegularFile(c.path)) << c.path;
    auto error = platform::regularFileError(c.path);
    // Must be an ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(error) << c.path;
    EXPECT_EQ(platform::systemErrorText(error->code), c.text);
    auto whole = answersAtOnce<platform::ReadResult>(p.pipe, [&] { return platform::readWholeFile(c.path); });
    EXPECT_EQ(errorTextOf(whole), c.text) << c.path;
    // A bounded read needs its own check: with /dev/zero a limit of 64 would end the read normally
    // and return 64 bytes instead of an error.
    auto head = answersAtOnce<platform::ReadResult>(p.pipe, [&] { return platform::readFileUpTo(c.path, 64); });
    EXPECT_EQ(errorTextOf(head), c.text) << c.path;
  }
}

TEST(RegularFileCheck, ReadCommandsAnswerTheErrorAtOnce) {
  test::FakeHost h;
  SpecialPaths p;
  for (const auto& c : p.refused()) {
    // The pipe handed over is p.pipe for each case, since it is the one a read could wait on,
    // whether it is reached directly or through pipeLink.
    auto r = answersAtOnce<core::CommandResult>(
        p.pipe, [&] { return test::call(h, "read_file_at_path", {{"path", c.path}}); });
    EXPECT_FALSE(r.ok) << c.path;
    EXPECT_EQ(r.payload, c.text);
  }
}

TEST(RegularFileCheck, StartArgumentsAndQueuedPathsKeepOnlyRegularFiles) {
  SpecialPaths p;
  EXPECT_TRUE(queue::isTxtFileArg(p.fileLink));
  for (const auto& c : p.refused()) EXPECT_FALSE(queue::isTxtFileArg(c.path)) << c.path;

  // A queue file that is a pipe is not waited on: it stays for a later drain, the others are read.
  const fs::path folder = p.dir.path() / queue::kQueueFolderName;
  fs::create_directory(folder);
  ::chmod(folder.c_str(), 0700);
  // The lower number puts the pipe ahead of the ordinary queue file in name order, so a drain
  // going by name meets the blocking entry first.
  const fs::path stuck = folder / "00000000000000000001_1.json";
  ASSERT_EQ(::mkfifo(stuck.c_str(), 0600), 0);
  // Three paths go in and one comes out: the queued pipe and the link to /dev/null are dropped
  // when the queue is read, not when it is written.
  test::writeBytes(folder / "00000000000000000002_1.json", queue::serializeQueueContent({p.file, p.pipe, p.nullLink}));
  auto taken = answersAtOnce<std::vector<std::string>>(stuck.string(), [&] { return queue::takePendingOpenFilePaths(folder); });
  EXPECT_EQ(taken, (std::vector<std::string>{p.file}));
  EXPECT_TRUE(fs::is_fifo(stuck));
}

TEST(RegularFileCheck, ASaveNeverReplacesAPipeOrADevice) {
  SpecialPaths p;
  for (const auto& c : p.refused()) {
    auto error = platform::replaceFileContents(c.path, "new");
    ASSERT_TRUE(error) << c.path;
    EXPECT_EQ(platform::systemErrorText(error->code), c.text);
  }
  EXPECT_TRUE(fs::is_fifo(p.pipe));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  // The link itself must survive too. A save that renamed a new file over the path would leave the
  // device intact but turn the link into a regular file.
  EXPECT_EQ(fs::read_symlink(p.nullLink), "/dev/null");
}

TEST(RegularFileCheck, FontListsAndChosenFontFilesSkipWhatIsNotARegularFile) {
  test::FakeHost h;
  SpecialPaths p;
  // A scanned font folder holding the pipe itself, links to every special path and to a terminal,
  // all named like fonts, next to one real font.
  const fs::path fonts = p.dir.path() / "fonts";
  fs::create_directories(fonts / "sub");
  fs::copy_file(fs::path(GLSM_APP_DIR) / "assets" / "embedded_fallback.ttf", fonts / "sub" / "Real.ttf");
  // A hard link makes the folder entry itself a pipe, not a link to one. Both names share one
  // pipe, so a writer opened on p.pipe also releases a read waiting on x.ttf.
  fs::create_hard_link(p.pipe, fonts / "x.ttf");
  std::vector<std::string> special = {(fonts / "x.ttf").string()};
  int n = 0;
  for (const auto& c : p.refused()) {
    const fs::path link = fonts / ("link" + std::to_string(n++) + ".ttf");
    fs::create_symlink(c.path, link);
    special.push_back(link.string());
  }
  fs::create_symlink("/dev/tty", fonts / "sub" / "terminal.otf");
  special.push_back((fonts / "sub" / "terminal.otf").string());
  // The sub folder is reached twice, by the recursive walk of its parent and by its own entry, yet
  // Real.ttf must be listed once.
  h.fontFolders = {{fonts.string(), true}, {(fonts / "sub").string(), false}};

  auto listed = answersAtOnce<core::CommandResult>(
      p.pipe, [&] { return test::call(h, "list_system_fonts", nlohmann::json::object()); });
  ASSERT_TRUE(listed.ok) << listed.payload;
  const auto entries = nlohmann::json::parse(listed.payload);
  ASSERT_EQ(entries.size(), 1u) << listed.payload;
  EXPECT_EQ(entries[0]["path"], (fonts / "sub" / "Real.ttf").string());
  // A family name shows that the real font was opened and parsed, so the scan did not simply skip
  // every file.
  EXPECT_FALSE(entries[0]["face_family"].get<std::string>().empty());

  for (const auto& path : special) {
    auto face = answersAtOnce<std::optional<core::FontFaceName>>(p.pipe, [&] { return core::fontFaceNameOfFile(path); });
    EXPECT_FALSE(face) << path;
    // Both commands get the same arguments, and both answer with their own "not found" text
    // instead of the one naming the kind of file.
    for (const char* command : {"read_font_file_data_url", "cache_custom_font"}) {
      auto r = answersAtOnce<core::CommandResult>(
          p.pipe, [&] { return test::call(h, command, {{"path", path}, {"role", "primary"}}); });
      EXPECT_FALSE(r.ok) << command << " " << path;
      EXPECT_EQ(r.payload, "font file not found") << command << " " << path;
    }
  }
  EXPECT_TRUE(fs::is_fifo(p.pipe));
}
