#pragma once
// What the command bodies need from the world around them. The desktop shell fills these with
// real dialogs, the clipboard and the windows; tests fill them with fakes.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/command_hooks.hpp"
#include "platform/font_dirs.hpp"

namespace glsm::core {

enum class DialogKind { OpenFile, SaveFile, PickFolder };

struct DialogRequest {
  DialogKind kind = DialogKind::OpenFile;
  std::string title;
  std::string filterName;               // empty: no filter
  std::vector<std::string> extensions;  // of the one filter, without dots
  std::optional<std::string> startFolder;   // an existing folder, or left to the system
  std::optional<std::string> proposedName;  // save dialogs only
};

class DialogService {
 public:
  virtual ~DialogService() = default;
  // The chosen path, or nothing when the user cancelled. Modal to the main window when it exists.
  virtual std::optional<std::string> show(const DialogRequest& request) = 0;
};

// A text that was read, "no text on the clipboard", or the clipboard's error text.
struct ClipboardRead {
  std::optional<std::string> text;
  std::optional<std::string> error;
};

class ClipboardService {
 public:
  virtual ~ClipboardService() = default;
  virtual ClipboardRead readText() = 0;
  // Nothing, or the clipboard's error text.
  virtual std::optional<std::string> writeText(const std::string& text) = 0;
};

class WindowService {
 public:
  virtual ~WindowService() = default;
  // False when there is no window labelled "main".
  virtual bool openMainDevtools() = 0;
  virtual void requestExit(int code) = 0;
};

// Starts a program with an argument list, without waiting; answers the errno of a failed start.
using Launcher = std::function<std::optional<int>(const std::string& program, const std::vector<std::string>& args)>;

// Per-user folders; replaceable so tests never touch the real ones.
struct UserFolders {
  std::function<std::optional<std::string>()> configHome;
  std::function<std::optional<std::string>()> documentsDir;
  std::function<std::optional<std::string>()> homeDir;
};

// The platform's folders (XDG rules).
UserFolders systemUserFolders();

// Font folders and the font cache's clock; replaceable so tests never touch the real ones.
struct FontServices {
  std::function<std::vector<platform::FontFolder>()> folders;
  std::function<std::optional<std::string>()> userFontDirectory;
  std::function<bool(const std::string&, const std::string&)> samePath;
  std::function<std::chrono::system_clock::time_point()> now;
};

// The platform's font folders and the system clock.
FontServices systemFontServices();

class RecoveryStore;

struct CommandContext {
  DialogService* dialogs = nullptr;
  ClipboardService* clipboard = nullptr;
  WindowService* windows = nullptr;
  Launcher launch;
  UserFolders folders = systemUserFolders();
  FontServices fonts = systemFontServices();
  std::function<bool()> englishUi = [] { return false; };
  CommandHooks hooks;
  RecoveryStore* recovery = nullptr;  // none: the recovery commands are not available
  // The folder another running instance keeps the copies in, when that is why there is no store.
  std::string recoveryKeptElsewhere;
};

}  // namespace glsm::core
