#pragma once
// The program's fixed configuration: identity, the two window records, what the pages may reach,
// the injected host interface and the default window icon. Nothing of it is read at run time.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glsm::config {

inline constexpr const char* kProductName = "Glossmith";
inline constexpr const char* kVersion = "1.1.1";
inline constexpr const char* kAppIdentifier = "com.brenmoor.glossmith";

// The pages are served under this scheme and host, e.g. glsm://app/index.html.
inline constexpr const char* kAppScheme = "glsm";
inline constexpr const char* kAppHost = "app";

inline constexpr const char* kMainWindowLabel = "main";
inline constexpr const char* kSplashWindowLabel = "startup-splash";
inline constexpr const char* kMainTitleKorean = "퀼마크";
inline constexpr const char* kMainTitleEnglish = "Quillmark";

struct Size {
  int width = 0;
  int height = 0;
};

struct Rgba {
  unsigned char red = 0, green = 0, blue = 0, alpha = 255;
};

struct WindowRecord {
  std::string label;
  std::string page;
  std::string title;
  Size size;
  std::optional<Size> minimumSize;
  std::optional<Size> maximumSize;
  bool centered = false;
  bool visibleAtCreation = true;
  bool decorations = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool focusedAtCreation = true;
  bool focusable = true;
  bool alwaysOnTop = false;
  bool skipTaskbar = false;
  bool shadow = true;
  std::optional<Rgba> backgroundColor;  // none: the framework's default
  bool acceptsFileDrops = true;
  bool maximized = false;
  bool transparent = false;
  bool alwaysOnBottom = false;
};

// The windows whose local pages may use the host interface, and the framework permission sets
// granted to them. The program's own commands need no permission.
struct Capability {
  std::string identifier;
  std::vector<std::string> windows;
  std::vector<std::string> permissions;
};

struct Icon {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;  // width * height * 4 bytes, rows top to bottom
};

struct GeneratedContext {
  std::string productName;
  std::string version;
  std::string identifier;
  std::vector<WindowRecord> windows;  // in creation order
  Capability capability;
  Icon defaultWindowIcon;             // 16 x 16
  bool contentSecurityPolicy = false; // none is added to the pages
};

// In creation order: "main", then "startup-splash".
const std::vector<WindowRecord>& windowRecords();
const WindowRecord* findWindowRecord(const std::string& label);

// "glsm://app/<page>"
std::string pageUrl(const std::string& page);
// "glsm://app"
std::string appOrigin();
// True for a URL of the app's own pages (scheme and host of the app).
bool isAppUrl(const std::string& url);

// The complete configuration; built once per process.
GeneratedContext generatedContext();

// The page side of the host interface, host_interface.js as built into the program: one
// function expression, installHostInterface(label, fetchShim, QWebChannel).
std::string_view interfaceScript();

// The script injected into a page before its own scripts: defines window.glsmHost over the
// web channel. `label` is the window's label; `fetchShim` makes same-origin fetch() go through
// XMLHttpRequest for engines that refuse fetch on custom schemes; `channelLibrary` is the text of
// the web channel's client library, which ends up private to the script's function scope.
std::string injectedInterfaceScript(const std::string& label, bool fetchShim, const std::string& channelLibrary);

}  // namespace glsm::config
