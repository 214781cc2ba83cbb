/*
 * Lets command tests run whole commands without a desktop. FakeHost owns a temporary folder and
 * the fake services and wires them into a CommandContext; call() sends one command through the
 * dispatch table with that context. Tests set fields to choose what the services answer, then read
 * other fields to see what the command asked for. The file helpers check what was written under
 * the folder.
 */
#pragma once
// Fakes and temporary folders for the command tests.

#include <unistd.h>

#include <cstdlib>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/dispatch.hpp"
#include "core/host_services.hpp"

namespace glsm::test {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string templ = (fs::temp_directory_path() / "glsm-test-XXXXXX").string();
    // mkdtemp fills in the X characters in place and creates the folder for the owner alone.
    path_ = ::mkdtemp(templ.data());
  }
  ~TempDir() {
    // With an error code the removal does not throw, which a destructor must not do.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  std::string str(const std::string& child = "") const { return child.empty() ? path_.string() : (path_ / child).string(); }

 private:
  fs::path path_;
};

// A file that cannot be opened reads as an empty string, so check that it exists where the
// difference matters.
inline std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void writeBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

class FakeDialogs : public core::DialogService {
 public:
  std::deque<std::optional<std::string>> answers;  // one per dialog shown; empty queue = cancel
  std::vector<core::DialogRequest> shown;
  std::optional<std::string> show(const core::DialogRequest& request) override {
    // Recorded before the answer is chosen, so a cancelled dialog is listed too.
    shown.push_back(request);
    if (answers.empty()) return std::nullopt;
    auto a = answers.front();
    answers.pop_front();
    return a;
  }
};

class FakeClipboard : public core::ClipboardService {
 public:
  std::optional<std::string> text;
  std::optional<std::string> failure;
  // A set failure hides the text, so a read gives one or the other, not both.
  core::ClipboardRead readText() override { return {failure ? std::nullopt : text, failure}; }
  std::optional<std::string> writeText(const std::string& t) override {
    // A failed write leaves the earlier text in place.
    if (failure) return failure;
    text = t;
    return std::nullopt;
  }
};

class FakeWindows : public core::WindowService {
 public:
  bool hasMain = true;
  int devtoolsOpened = 0;
  std::vector<int> exits;
  bool openMainDevtools() override {
    // Without a main window the request is refused and not counted.
    if (!hasMain) return false;
    ++devtoolsOpened;
    return true;
  }
  void requestExit(int code) override { exits.push_back(code); }
};

struct Launch {
  std::string program;
  std::vector<std::string> args;
};

// A context whose folders, dialogs, clipboard, windows and launcher are all fakes inside `root`.
struct FakeHost {
  // Declared first and so destroyed last, after the members that may refer to it.
  TempDir root;
  FakeDialogs dialogs;
  FakeClipboard clipboard;
  FakeWindows windows;
  std::vector<Launch> launches;
  // Empty means the program started; otherwise the error number. The launch is recorded in both
  // cases.
  std::optional<int> launchFailure;
  bool english = false;
  // Read once, in the constructor; changing it on a finished host neither creates nor removes the
  // folder.
  bool documentsExist = true;
  // Font folders inside `root` (created by the tests that need them) and a fixed clock.
  std::vector<platform::FontFolder> fontFolders;
  std::optional<std::string> userFontDirectory;
  // sys_days counts from midnight UTC, so the moment is the same in every time zone.
  std::chrono::system_clock::time_point now = std::chrono::sys_days{std::chrono::March / 5 / 2026} +
                                               std::chrono::hours(7) + std::chrono::minutes(8) +
                                               std::chrono::seconds(9);
  // Holds pointers to the fakes and functions bound to this host, so a FakeHost must not be copied
  // or moved once built.
  core::CommandContext context;

  FakeHost() {
    fs::create_directories(root.path() / "config");
    fs::create_directories(root.path() / "work");
    if (documentsExist) fs::create_directories(root.path() / "Documents");
    context.dialogs = &dialogs;
    context.clipboard = &clipboard;
    context.windows = &windows;
    context.launch = [this](const std::string& program, const std::vector<std::string>& args) -> std::optional<int> {
      launches.push_back({program, args});
      return launchFailure;
    };
    // The functions read the fields when they are called, so a test may change the language, the
    // fonts or the clock after construction.
    context.englishUi = [this] { return english; };
    context.folders.configHome = [this]() -> std::optional<std::string> { return root.str("config"); };
    context.folders.documentsDir = [this]() -> std::optional<std::string> { return root.str("Documents"); };
    context.folders.homeDir = [this]() -> std::optional<std::string> { return root.str(); };
    context.fonts.folders = [this] { return fontFolders; };
    context.fonts.userFontDirectory = [this] { return userFontDirectory; };
    context.fonts.now = [this] { return now; };
  }

  // The constructor creates just the config folder above this one, so a command that saves
  // settings has to make it.
  std::string settingsFolder() const { return root.str("config") + "/com.brenmoor.glossmith"; }
  std::string settingsFile() const { return settingsFolder() + "/glsm_settings.json"; }
};

// One command through the dispatch table, as a page would send it.
inline core::CommandResult call(FakeHost& h, const std::string& name, const nlohmann::json& args) {
  // The arguments are turned into text, so the dispatcher's own parsing is part of the test.
  return core::dispatchCommand(h.context, name, args.dump());
}

// The JSON form a text answer travels in.
inline std::string jsonText(const std::string& s) { return nlohmann::json(s).dump(); }

}  // namespace glsm::test
