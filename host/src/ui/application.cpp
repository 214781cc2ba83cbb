/*
 * Runs the desktop side of the app: it builds the web profile and one window per record, then
 * answers the commands pages send. A page's call goes through its bridge into the command queue,
 * is dispatched on the main thread, and returns as the bridge's answered signal. Host events
 * travel the other way to every live bridge, but are held back while a command runs and flushed
 * after it. Start-up order matters: profile and channel library first, then windows, the setup
 * hook, the opening of the queue, and last the page loads.
 */
#include "ui/application.hpp"

#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QLayout>
#include <QWebEngineView>
#include <cstdio>
#include <deque>
#include <map>

#include "core/command_queue.hpp"
#include "core/dispatch.hpp"
#include "core/icon.hpp"
#include "core/json_writer.hpp"
#include "platform/launcher.hpp"
#include "ui/app_page.hpp"
#include "ui/clipboard.hpp"
#include "ui/host_bridge.hpp"
#include "ui/host_window.hpp"
#include "ui/native_dialogs.hpp"
#include "ui/web_profile.hpp"
#include "ui/window_system.hpp"

namespace glsm::ui {

namespace {

// Qt has no flag for leaving a window out of the taskbar. The state must be in the window's property
// before it is first mapped, or a taskbar entry flashes until the window manager is asked again; and
// the native window is made anew when the web view's first accelerated child appears during the first
// show, so the property is written for every native window the widget gets.
class SkipTaskbarOnCreate final : public QObject {
 public:
  using QObject::QObject;

 protected:
  // The filter is installed on widgets only, so the cast holds. Returning false lets the event
  // carry on to the widget.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WinIdChange) mark(*static_cast<QWidget*>(watched));
    return false;
  }

 public:
  // Does nothing while the widget has no native window, or when desktopWindowSystem() gives none.
  // internalWinId() is used because winId() would create the native window as a side effect.
  static void mark(QWidget& w) {
    if (!w.internalWinId()) return;
    if (auto* ws = desktopWindowSystem()) platform::keepOutOfTaskbarBeforeMap(*ws, w.internalWinId());
  }
};

// Must run before the first show. The filter is a child of the widget and so lives exactly as
// long.
void keepOutOfTaskbarFromTheStart(QWidget& w) {
  w.installEventFilter(new SkipTaskbarOnCreate(&w));
  w.winId();  // its WinIdChange marks the first native window
}


#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
constexpr bool kFetchShim = false;  // the scheme itself allows fetch()
#else
constexpr bool kFetchShim = true;
#endif

// A missing resource yields an empty string and a message on stderr; start-up goes on.
QString channelLibrary() {
  QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "glossmith: the web channel library is missing\n");
    return {};
  }
  return QString::fromUtf8(file.readAll());
}

QIcon applicationIcon() {
  QIcon icon;
  const auto bytes = icon::applicationIconFile();
  QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "ICO");
  // Every image of the file; the icon picks the best one for each size asked.
  for (int i = 0; i < reader.imageCount(); ++i) {
    // Stops at the first image that cannot be reached and keeps those already read.
    if (!reader.jumpToImage(i)) break;
    const QImage image = reader.read();
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  }
  // Falls back to the built-in RGBA image when the file gave no usable one. A row takes width * 4
  // bytes, so a 32 pixel wide image has a stride of 128. The QImage only borrows those pixels, and
  // copy() gives it its own.
  if (icon.isNull()) {
    const auto small = icon::defaultWindowIcon();
    QImage img(small.rgba.data(), small.width, small.height, small.width * 4, QImage::Format_RGBA8888);
    icon.addPixmap(QPixmap::fromImage(img.copy()));
  }
  return icon;
}

// One page call waiting its turn. The bridge is a QPointer because its page may be destroyed
// before the call runs; the id goes back with the answer so the page can match the two.
struct PendingCall {
  QPointer<HostBridge> bridge;
  int id = 0;
  QString command;
  QString args;
};

class HostApplicationImpl final : public HostApplication {
 public:
  HostApplicationImpl(QApplication& qapp, const config::GeneratedContext& context, ApplicationOptions options)
      : qapp_(qapp), context_(context), options_(std::move(options)),
        calls_([this](PendingCall& call) { runCall(call); }) {
    // Events held during a command go out as soon as that command is done.
    calls_.setAfterEach([this] { flushEvents(); });
    // From here on the pointer is set, which trayState() and run() rely on when they dereference
    // it.
    if (!options_.trayState) options_.trayState = std::make_shared<core::TrayRuntimeState>();
    commandContext_.hooks = options_.hooks;
    commandContext_.recovery = options_.recovery;
    commandContext_.recoveryKeptElsewhere = options_.recoveryKeptElsewhere;
  }

  ~HostApplicationImpl() override {
    // Pages go before their profile.
    if (devtools_) delete devtools_;
    // The QPointers make this harmless for a window that is already gone. Each window takes its
    // view, page and bridge with it, as they are its children.
    for (auto& [label, window] : windows_) delete window;
    windows_.clear();
    delete profile_;
  }

  // Gives nullptr both for an unknown label and for a window that has been deleted.
  HostWindow* window(const std::string& label) const override {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second.data();
  }

  // Off the main thread the strings are captured by value and delivery is posted to the main
  // thread, so the caller does not wait. On the main thread delivery happens before this returns,
  // unless a command is running.
  void emitToAll(const std::string& event, const std::string& payloadJson) override {
    const QString name = QString::fromStdString(event);
    const QString payload = QString::fromStdString(payloadJson);
    if (QThread::currentThread() != qapp_.thread()) {
      QMetaObject::invokeMethod(&qapp_, [this, name, payload] { deliverEvent(name, payload); }, Qt::QueuedConnection);
      return;
    }
    deliverEvent(name, payload);
  }

  core::CommandHooks& hooks() override { return commandContext_.hooks; }
  core::TrayRuntimeState& trayState() override { return *options_.trayState; }

  void requestExit(int code) override {
    // The exit is posted even from the main thread: QCoreApplication::exit() has no effect before
    // the loop runs, so a request made during setup waits until exec() picks it up. If posting
    // fails, the process ends at once without running destructors.
    if (!QMetaObject::invokeMethod(&qapp_, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection)) {
      std::_Exit(code);
    }
  }

  int run() {
    // Closing or hiding the last window must not end the program; requestExit() does that.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(applicationIcon());
    // createWindow() uses both the profile and the library text, so they come before the windows.
    profile_ = createWebProfile(nullptr);
    library_ = channelLibrary();

    // The parent is looked up for each dialog, so a main window that does not exist yet or is gone
    // gives nullptr instead of a stale pointer.
    dialogs_ = std::make_unique<QtDialogService>([this]() -> QWidget* { return window(config::kMainWindowLabel); });
    commandContext_.dialogs = dialogs_.get();
    commandContext_.clipboard = &clipboard_;
    windowService_ = std::make_unique<Windows>(*this);
    commandContext_.windows = windowService_.get();
    commandContext_.launch = platform::launchDetached;
    // The lambda holds its own share of the tray state and reads the language anew on each call,
    // so a later change is seen.
    auto tray = options_.trayState;
    commandContext_.englishUi = [tray] { return tray->english_ui.load(); };

    for (const auto& record : context_.windows) createWindow(record);

    if (options_.setup) {
      if (auto error = options_.setup(*this)) {
        std::fprintf(stderr, "error while running Glossmith: %s\n", error->c_str());
        return 101;
      }
    }
    // Hooks filled by the setup step take effect from here on.
    calls_.open();

    // Pages load only now, with their bridges and scripts in place and the queue open.
    for (const auto& record : context_.windows) {
      if (auto* w = window(record.label)) {
        w->view()->setUrl(QUrl(QString::fromStdString(config::pageUrl(record.page))));
      }
    }
    return QApplication::exec();
  }

  bool openMainDevtools() {
    HostWindow* main = window(config::kMainWindowLabel);
    if (!main || !main->page()) return false;
    // The view is built once and reused. Closing it only hides it, so the pointer stays valid
    // until the destructor deletes it.
    if (!devtools_) {
      devtools_ = new QWebEngineView;
      devtools_->setAttribute(Qt::WA_DeleteOnClose, false);
      devtools_->resize(1000, 700);
      devtools_->setWindowTitle(QStringLiteral("Developer Tools"));
      main->page()->setDevToolsPage(devtools_->page());
    }
    devtools_->show();
    devtools_->raise();
    devtools_->activateWindow();
    return true;
  }

 private:
  class Windows final : public core::WindowService {
   public:
    explicit Windows(HostApplicationImpl& app) : app_(app) {}
    bool openMainDevtools() override { return app_.openMainDevtools(); }
    void requestExit(int code) override { app_.requestExit(code); }

   private:
    HostApplicationImpl& app_;
  };

  // Builds one window with its view, page, bridge and channel, and shows it if it should start
  // visible. Flags, attributes and sizes are set before the first show, since changing window
  // flags later hides the widget.
  void createWindow(const config::WindowRecord& record) {
    auto* w = new HostWindow(record.label);
    w->setWindowTitle(QString::fromStdString(record.title));

    Qt::WindowFlags flags = Qt::Window;
    // Replaces Qt::Window rather than adding to it; the hints below are then added to whichever
    // type was chosen.
    if (record.skipTaskbar) flags = Qt::Tool;
    if (!record.decorations) flags |= Qt::FramelessWindowHint;
    else {
      flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
      if (record.minimizable) flags |= Qt::WindowMinimizeButtonHint;
      if (record.maximizable) flags |= Qt::WindowMaximizeButtonHint;
      if (record.closable) flags |= Qt::WindowCloseButtonHint;
    }
    if (record.alwaysOnTop) flags |= Qt::WindowStaysOnTopHint;
    if (record.alwaysOnBottom) flags |= Qt::WindowStaysOnBottomHint;
    if (!record.focusable) flags |= Qt::WindowDoesNotAcceptFocus;
    if (!record.shadow) flags |= Qt::NoDropShadowWindowHint;
    w->setWindowFlags(flags);
    if (!record.focusedAtCreation || !record.focusable) w->setAttribute(Qt::WA_ShowWithoutActivating);
    if (record.transparent) w->setAttribute(Qt::WA_TranslucentBackground);

    if (record.resizable) {
      w->resize(record.size.width, record.size.height);
      if (record.minimumSize) w->setMinimumSize(record.minimumSize->width, record.minimumSize->height);
      if (record.maximumSize) w->setMaximumSize(record.maximumSize->width, record.maximumSize->height);
    } else {
      // A fixed size sets minimum and maximum alike, so the record's own limits count only for
      // resizable windows.
      w->setFixedSize(record.size.width, record.size.height);
    }
    if (record.centered) {
      if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // On a 1920 x 1080 area at the origin, center() is (959, 539), so an 800 x 600 window is
        // placed at (559, 239).
        w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
      }
    }

    auto* view = new QWebEngineView(w);
    view->setContextMenuPolicy(Qt::NoContextMenu);
    auto* page = new AppPage(profile_, view);
    // The colour goes to both the page and the widget behind it, so the same colour shows before
    // the document paints.
    if (record.backgroundColor) {
      const auto& c = *record.backgroundColor;
      const QColor color(c.red, c.green, c.blue, c.alpha);
      page->setBackgroundColor(color);
      QPalette palette = w->palette();
      palette.setColor(QPalette::Window, color);
      w->setPalette(palette);
      w->setAutoFillBackground(true);
    }
    view->setPage(page);

    // The page owns the bridge. The sink captures this, which holds because the destructor deletes
    // the windows, and so the bridges, while the queue still exists.
    auto* bridge = new HostBridge(page, [this](HostBridge* b, int id, QString command, QString args) {
      calls_.push(PendingCall{b, id, std::move(command), std::move(args)});
    }, page);
    bridges_.push_back(bridge);
    auto* channel = new QWebChannel(page);
    channel->registerObject(QStringLiteral("glsmBridge"), bridge);
    page->setWebChannel(channel, QWebEngineScript::MainWorld);

    QWebEngineScript script;
    script.setName(QStringLiteral("glsm-host-interface"));
    // Runs before the document's own scripts, in the same world, so they find the host interface
    // ready. Each window gets its own text, as the label is part of it.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(QString::fromStdString(
        config::injectedInterfaceScript(record.label, kFetchShim, library_.toStdString())));
    page->scripts().insert(script);

    w->setView(view);
    if (record.acceptsFileDrops) {
      w->setAcceptDrops(true);
      // The handler belongs to the window, so it checks that the page's bridge is still there
      // before emitting.
      QPointer<HostBridge> target(bridge);
      w->setFileDropHandler([target](const std::vector<std::string>& paths) {
        if (!target) return;
        nlohmann::json list = nlohmann::json::array();
        for (const auto& p : paths) list.push_back(p);
        emit target->fileDropped(QString::fromStdString(core::writeCompactJson(list)));
      });
    }
    if (record.label == config::kMainWindowLabel) {
      w->setCloseRequestHandler([this] { emitToAll("glsm-window-close-requested", "null"); });
    }

    windows_[record.label] = w;
    // With the option off, the records' own visibility is ignored: the main window shows even if
    // its record says hidden, and the others stay hidden.
    const bool visible = options_.visibilityFromWindowRecords ? record.visibleAtCreation
                                                              : record.label == config::kMainWindowLabel;
    // A hidden window's layout does not run until it is shown, so its page would start in a
    // 100 x 30 view and lay itself out for that; give the view the window's size from the start.
    if (!visible) {
      w->layout()->activate();
      view->resize(w->size());
    }
    if (record.skipTaskbar) keepOutOfTaskbarFromTheStart(*w);
    if (visible) {
      if (record.maximized) w->showMaximized();
      else w->show();
      if (record.focusedAtCreation && record.focusable) w->activateWindow();
    }
  }

  void runCall(PendingCall& call) {
    if (!call.bridge) return;
    // Checked when the call runs, not when it was queued, as the page may have navigated in
    // between. The refusal is still answered, so the caller is not left waiting.
    if (!call.bridge->pageIsApp()) {
      emit call.bridge->answered(call.id, false, QStringLiteral("commands are answered only for the app's own pages"));
      return;
    }
    // Named variables keep the UTF-8 bytes alive for the string views passed to the dispatcher.
    const QByteArray command = call.command.toUtf8();
    const QByteArray args = call.args.toUtf8();
    const core::CommandResult result = core::dispatchCommand(
        commandContext_, std::string_view(command.constData(), static_cast<std::size_t>(command.size())),
        std::string_view(args.constData(), static_cast<std::size_t>(args.size())));
    // Checked again: a command may run a dialog's event loop, during which the page can be
    // destroyed.
    if (call.bridge) emit call.bridge->answered(call.id, result.ok, QString::fromStdString(result.payload));
  }

  void deliverEvent(const QString& name, const QString& payload) {
    // No event goes out while a command runs (its dialog's event loop would deliver it early).
    if (calls_.running()) {
      heldEvents_.emplace_back(name, payload);
      return;
    }
    for (auto& bridge : bridges_) {
      // Bridges are never taken out of the list; those of deleted pages have become null and are
      // skipped.
      if (bridge) emit bridge->hostEvent(name, payload);
    }
  }

  void flushEvents() {
    // The list is moved out first because deliverEvent() may append to heldEvents_ again while
    // this loop runs. Arrival order is kept.
    auto held = std::move(heldEvents_);
    heldEvents_.clear();
    for (auto& [name, payload] : held) deliverEvent(name, payload);
  }

  QApplication& qapp_;
  config::GeneratedContext context_;
  ApplicationOptions options_;
  QWebEngineProfile* profile_ = nullptr;
  QString library_;
  std::map<std::string, QPointer<HostWindow>> windows_;
  std::vector<QPointer<HostBridge>> bridges_;
  QWebEngineView* devtools_ = nullptr;

  // Holds plain pointers to the three services below, which run() fills in before any window is
  // created.
  core::CommandContext commandContext_;
  std::unique_ptr<QtDialogService> dialogs_;
  QtClipboardService clipboard_;
  std::unique_ptr<Windows> windowService_;

  std::vector<std::pair<QString, QString>> heldEvents_;
  // Declared last, so it is built after and destroyed before the members its callbacks use.
  core::CommandQueue<PendingCall> calls_;
};

}  // namespace

// The application lives on this stack frame, so its windows and profile are gone when this
// returns; qapp must outlive the call.
int runApplication(QApplication& qapp, const config::GeneratedContext& context, ApplicationOptions options) {
  HostApplicationImpl app(qapp, context, std::move(options));
  return app.run();
}

}  // namespace glsm::ui
