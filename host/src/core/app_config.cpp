/*
 * Supplies the fixed window records, the app's URL rules and the script text that installs the
 * host interface in a page. The records are built once and shared by reference, so lookups by
 * label and the assembled context draw on the same list. Page URLs and the test for them both
 * start from appOrigin, which keeps the two in agreement. The injected script wraps the embedded
 * interface source together with a channel library supplied by the caller.
 */
#include "core/app_config.hpp"

#include "core/icon.hpp"
#include "core/json_writer.hpp"

// host_interface.js, linked in by the build (see host/CMakeLists.txt).
extern "C" {
// Two linker symbols mark the ends of the embedded text; their addresses matter, and the text's
// length is the difference between them.
extern const unsigned char glsm_host_interface_js_begin[];
extern const unsigned char glsm_host_interface_js_end[];
}

namespace glsm::config {

const std::vector<WindowRecord>& windowRecords() {
  // Initialised on the first call and kept until the process ends, so references and pointers into
  // the list stay valid.
  static const std::vector<WindowRecord> records = [] {
    WindowRecord main;
    main.label = kMainWindowLabel;
    main.page = "index.html";
    main.title = kMainTitleKorean;
    main.size = {1200, 760};
    main.minimumSize = Size{760, 480};
    // The main window starts hidden while the splash record below starts visible.
    main.visibleAtCreation = false;

    WindowRecord splash;
    splash.label = kSplashWindowLabel;
    splash.page = "splash.html";
    splash.title = "";
    splash.size = {800, 400};
    splash.centered = true;
    splash.visibleAtCreation = true;
    splash.decorations = false;
    splash.resizable = false;
    splash.maximizable = false;
    splash.minimizable = false;
    splash.closable = false;
    splash.focusedAtCreation = false;
    splash.focusable = false;
    splash.alwaysOnTop = true;
    splash.skipTaskbar = true;
    splash.shadow = false;
    splash.backgroundColor = Rgba{0, 0, 0, 255};
    return std::vector<WindowRecord>{main, splash};
  }();
  return records;
}

// Answers a pointer into the shared list, or null for an unknown label; the match is exact and the
// caller must not free it.
const WindowRecord* findWindowRecord(const std::string& label) {
  for (const auto& record : windowRecords()) {
    if (record.label == label) return &record;
  }
  return nullptr;
}

std::string appOrigin() { return std::string(kAppScheme) + "://" + kAppHost; }

std::string pageUrl(const std::string& page) { return appOrigin() + "/" + page; }

bool isAppUrl(const std::string& url) {
  const std::string origin = appOrigin();
  // A url shorter than the origin also fails here, because compare then sees only the shorter
  // text. Past this line url has at least origin.size() characters, so the length test below must
  // come before the index into the next one.
  if (url.compare(0, origin.size(), origin) != 0) return false;
  // Exactly the host: "glsm://app/..." or "glsm://app", not "glsm://apple/".
  return url.size() == origin.size() || url[origin.size()] == '/' || url[origin.size()] == '?' ||
         url[origin.size()] == '#';
}

GeneratedContext generatedContext() {
  GeneratedContext context;
  context.productName = kProductName;
  context.version = kVersion;
  context.identifier = kAppIdentifier;
  // Copies the records, so changing a context leaves the shared list as it was.
  context.windows = windowRecords();
  context.capability = Capability{
      "default",
      {kMainWindowLabel, kSplashWindowLabel},
      {"core:path:default", "core:event:default", "core:window:default", "core:webview:default",
       "core:app:default", "core:image:default", "core:resources:default", "core:menu:default",
       "core:tray:default"}};
  context.defaultWindowIcon = icon::defaultWindowIcon();
  context.contentSecurityPolicy = false;
  return context;
}

std::string_view interfaceScript() {
  return {reinterpret_cast<const char*>(glsm_host_interface_js_begin),
          static_cast<std::size_t>(glsm_host_interface_js_end - glsm_host_interface_js_begin)};
}

std::string injectedInterfaceScript(const std::string& label, bool fetchShim, const std::string& channelLibrary) {
  // The channel library goes first inside the same function scope, so its QWebChannel stays
  // private to this script and the interface function finds it there.
  std::string script = "(function () {\n";
  script += channelLibrary;
  // The leading newline ends a line comment that might close the library text. Quoting turns the
  // label into a string literal, so quotes or backslashes in it cannot break the script.
  script += "\nvar hostLabel = " + core::jsonQuote(label) + ";\n";
  script += std::string("var fetchShim = ") + (fetchShim ? "true" : "false") + ";\n";
  // The embedded source must follow directly as one function expression, since it becomes the
  // right side of this assignment.
  script += "var installHostInterface = ";
  script += interfaceScript();
  // The call runs inside the wrapper, where the library's QWebChannel is still in scope.
  script += "\ninstallHostInterface(hostLabel, fetchShim, QWebChannel);\n})();\n";
  return script;
}

}  // namespace glsm::config
