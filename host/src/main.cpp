// Glossmith host: builds the windows and serves the embedded pages.
#include <QApplication>

#include "core/app_config.hpp"
#include "platform/process.hpp"
#include "ui/application.hpp"
#include "ui/asset_scheme_handler.hpp"

int main(int argc, char** argv) {
  if (glsm::platform::runningAsRoot()) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  glsm::ui::registerAppScheme();

  QApplication app(argc, argv);
  QApplication::setApplicationName(glsm::config::kProductName);
  QApplication::setApplicationVersion(glsm::config::kVersion);
  QApplication::setOrganizationDomain("brenmoor.com");

  return glsm::ui::runApplication(app, glsm::config::generatedContext(), {});
}
