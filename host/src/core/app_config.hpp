#pragma once
// The program's fixed configuration: identity and the two window records.

#include <optional>
#include <string>
#include <vector>

namespace glsm::config {

inline constexpr const char* kProductName = "Glossmith";
inline constexpr const char* kVersion = "1.1.1";
inline constexpr const char* kAppIdentifier = "com.brenmoor.glossmith";

// The pages are served under this scheme and host, e.g. glsm://app/index.html.
inline constexpr const char* kAppScheme = "glsm";
inline constexpr const char* kAppHost = "app";

struct Size {
  int width = 0;
  int height = 0;
};

struct WindowRecord {
  std::string label;
  std::string page;
  std::string title;
  Size size;
  std::optional<Size> minimumSize;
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
  bool opaqueBlackBackground = false;
  bool acceptsFileDrops = true;
};

// In creation order: "main", then "startup-splash".
const std::vector<WindowRecord>& windowRecords();
const WindowRecord* findWindowRecord(const std::string& label);

// "glsm://app/<page>"
std::string pageUrl(const std::string& page);

}  // namespace glsm::config
