#include "ui/host_main.hpp"

#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/app_config.hpp"
#include "core/font_scan_guard.hpp"
#include "core/host_services.hpp"
#include "core/open_queue.hpp"
#include "core/recovery_store.hpp"
#include "core/settings_commands.hpp"
#include "core/splash_state.hpp"
#include "core/startup.hpp"
#include "platform/process.hpp"
#include "platform/process_memory.hpp"
#include "platform/runtime_dir.hpp"
#include "platform/single_instance.hpp"
#include "platform/termination_signals.hpp"
#include "platform/user_dirs.hpp"
#include "platform/window_search.hpp"
#include "ui/application.hpp"
#include "ui/asset_scheme_handler.hpp"
#include "ui/host_window.hpp"
#include "ui/main_window_events.hpp"
#include "ui/qt_translations.hpp"
#include "ui/recovery_exit.hpp"
#include "ui/restore_watcher.hpp"
#include "ui/splash_window.hpp"
#include "ui/termination_watcher.hpp"
#include "ui/tray_shell.hpp"

namespace fs = std::filesystem;

namespace glsm::ui {

namespace {

struct HandOver {
  fs::path queueFolder;                // empty when there is no runtime folder
  fs::path restoreSocket;
  std::vector<std::string> heldPaths;  // paths of this launch that no queue file carries
  int listenFd = -1;
};

// A later launch: queue the paths, knock, or else find the window itself; never builds a window.
int runLaterLaunch(const std::vector<std::string>& paths, const HandOver& h) {
  queue::enqueueOpenPaths(h.queueFolder, paths, queue::unixTimeNs(), static_cast<std::uint64_t>(::getpid()));
  if (platform::signalRestore(h.restoreSocket)) return 0;

  auto ws = platform::connectWindowSystem();
  auto found = startup::searchMainWindow(
      {config::kMainTitleKorean, config::kMainTitleEnglish},
      [&](const std::string& title) -> std::optional<std::uint64_t> {
        return ws ? platform::findWindowByTitle(*ws, title) : std::nullopt;
      },
      [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); });
  if (found && ws) platform::bringWindowForwardAndCheck(*ws, *found);
  return 0;
}

// The recovery store in the per-user state folder, its files read; none when GLSM_RECOVERY_STORE is
// "off" (benchmarks compare against that) or there is no home. When another running instance has
// the folder, `keptElsewhere` names it, so the page can say that this window keeps no copies.
std::unique_ptr<core::RecoveryStore> openRecoveryStore(std::string& keptElsewhere) {
  if (qgetenv("GLSM_RECOVERY_STORE") == "off") return nullptr;
  const auto state = platform::stateHome();
  if (!state) return nullptr;
  auto store = std::make_unique<core::RecoveryStore>(*state + "/" + config::kAppIdentifier + "/recovery");
  if (!store->open()) {
    std::fprintf(stderr, "glossmith: another instance keeps the recovery copies in %s; this one keeps none\n",
                 store->folder().c_str());
    keptElsewhere = store->folder();
    return nullptr;
  }
  for (const auto& file : store->unreadable()) {
    std::fprintf(stderr, "glossmith: the recovery file %s/%s is kept unread: %s\n", store->folder().c_str(),
                 file.fileName.c_str(), file.reason.c_str());
  }
  return store;
}

std::optional<std::string> initTrayFromSettings(core::TrayLifecycle& tray) {
  const auto prefs = core::readStartupPreferences(core::systemUserFolders());
  return tray.initFromSettings({prefs.systemTrayEnabled, prefs.englishUi});
}

}  // namespace

int hostMain(int argc, char** argv) {
  const queue::Uint128 startTime = queue::unixTimeNs();

  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  const std::vector<std::string> paths = startup::collectCommandLinePaths(args, ec ? fs::path("/") : cwd);

  auto hand = std::make_shared<HandOver>();
  const auto runtimeDir = platform::userRuntimeDir();
  if (runtimeDir) {
    hand->queueFolder = *runtimeDir / queue::kQueueFolderName;
    hand->restoreSocket = *runtimeDir / platform::kRestoreSocketName;
  }
  platform::InstanceLock lock = platform::acquireSingleInstanceLock(runtimeDir.value_or(fs::path()));

  switch (lock.role) {
    case platform::InstanceRole::Later:
      return runLaterLaunch(paths, *hand);
    case platform::InstanceRole::First:
      queue::purgeStaleQueueFiles(hand->queueFolder, startTime);
      // What cannot be queued is kept in memory, so the page still opens it.
      if (!paths.empty() && !queue::enqueueOpenPaths(hand->queueFolder, paths, queue::unixTimeNs(),
                                                       static_cast<std::uint64_t>(::getpid())))
        hand->heldPaths = paths;
      hand->listenFd = platform::createRestoreListener(hand->restoreSocket);
      break;
    case platform::InstanceRole::Plain:
      // No single-instance guard: the queue may belong to another instance, so nothing is written there.
      hand->heldPaths = paths;
      break;
  }

  auto release = [&] {
    platform::closeRestoreListener(hand->listenFd, hand->restoreSocket);
    hand->listenFd = -1;
    platform::releaseSingleInstanceLock(lock);
  };

  // From here on a logout or shutdown ends the program through its orderly exit.
  const int signalFd = platform::installTerminationSignalPipe();

  if (platform::runningAsRoot()) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  // The font library scans its folders when Qt first asks for a font; an entry there that is not a
  // plain file (a named pipe called x.ttf) would hold it, and the program, forever. The web engine's
  // processes take the guard's configuration from the environment too.
  if (runtimeDir) {
    if (auto guard = core::prepareFontScanGuard(*runtimeDir / "font-scan-guard"))
      qputenv("FONTCONFIG_FILE", QByteArray::fromStdString(*guard));
  }
  // before the web engine starts its processes, which take both from the environment
  platform::returnFreedMemoryPromptly();
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
          QByteArray::fromStdString(startup::engineFlagsWithMemoryLimits(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").toStdString())));
  registerAppScheme();
  QApplication qapp(argc, argv);
  QApplication::setApplicationName(config::kProductName);
  QApplication::setApplicationVersion(config::kVersion);
  QApplication::setOrganizationDomain("brenmoor.com");

  std::optional<config::GeneratedContext> context;
  const auto built = startup::runOnLargeStack([&] { context = config::generatedContext(); },
                                                 startup::kConfigThreadStackBytes, "glsm-context");
  if (built == startup::LargeStackResult::ThreadFailed) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack\n");
    release();
    return 101;
  }
  if (built != startup::LargeStackResult::Ok || !context) {
    std::fprintf(stderr, "the generated application context failed during its creation\n");
    release();
    return 101;
  }

  // Outlives the application: its destructor writes what the last commands handed over.
  std::string recoveryKeptElsewhere;
  std::unique_ptr<core::RecoveryStore> recovery = openRecoveryStore(recoveryKeptElsewhere);

  auto splashRt = std::make_shared<SplashRuntime>();
  splashRt->state = std::make_shared<splash::StartupSplashState>();

  auto trayState = std::make_shared<core::TrayRuntimeState>();
  ApplicationOptions options;
  options.trayState = trayState;
  options.visibilityFromWindowRecords = true;
  options.recovery = recovery.get();
  options.recoveryKeptElsewhere = recoveryKeptElsewhere;
  options.setup = [splashRt, hand, trayState, signalFd, store = recovery.get()](HostApplication& app) -> std::optional<std::string> {
    splashRt->app = &app;
    auto& hooks = app.hooks();
    installSplashCommands(splashRt, hooks);
    hooks.takePendingOpenFilePaths = [hand] {
      auto taken = queue::takePendingOpenFilePaths(hand->queueFolder, hand->heldPaths);
      hand->heldPaths.clear();
      return core::CommandResult::textList(taken);
    };
    auto tray = installTrayAndShell(app, trayState, [splashRt] { return splashRt->state->finished.load(); });
    watchTerminationSignals(signalFd, recoveryExitOnSignal(app, store));
    report_recovery_write_status(app, store);

    beginStartupSplash(*splashRt);
    if (auto error = initTrayFromSettings(*tray)) return error;
    applyQtTranslations(trayState->english_ui.load());
    spawnRestoreEventWatcher(hand->listenFd, [&app, splashRt, tray] {
      // While the splash is up, its finish shows the main window; the paths still reach the page.
      if (splashRt->state->finished) tray->restoreMainWindow(std::nullopt);
      app.emitToAll("glsm-open-file-paths-pending", "null");
    });
    attachMainWindowHandling(app);
    return std::nullopt;
  };

  int code = runApplication(qapp, *context, std::move(options));
  if (recovery) recovery->setWriteStatusListener({});  // the application is gone
  recovery.reset();
  release();
  return code;
}

}  // namespace glsm::ui
