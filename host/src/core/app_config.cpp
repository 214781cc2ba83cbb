#include "core/app_config.hpp"

namespace glsm::config {

const std::vector<WindowRecord>& windowRecords() {
  static const std::vector<WindowRecord> records = [] {
    WindowRecord main;
    main.label = "main";
    main.page = "index.html";
    main.title = "퀼마크";
    main.size = {1200, 760};
    main.minimumSize = Size{760, 480};
    main.visibleAtCreation = false;

    WindowRecord splash;
    splash.label = "startup-splash";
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
    splash.opaqueBlackBackground = true;
    return std::vector<WindowRecord>{main, splash};
  }();
  return records;
}

const WindowRecord* findWindowRecord(const std::string& label) {
  for (const auto& record : windowRecords()) {
    if (record.label == label) return &record;
  }
  return nullptr;
}

std::string pageUrl(const std::string& page) {
  return std::string(kAppScheme) + "://" + kAppHost + "/" + page;
}

}  // namespace glsm::config
