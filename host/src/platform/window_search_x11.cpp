/*
 * Finds top-level windows by title and asks for them to be activated or kept off the taskbar,
 * speaking X11 through XCB. connectWindowSystem opens one connection and looks up the atoms once;
 * the other functions work on that shared state. Requests go to the window manager as client
 * messages where it handles them, with direct X requests as the fallback for activation. Built
 * without XCB, the same functions exist but find and do nothing.
 */
#include "platform/window_search.hpp"

#ifdef GLSM_HAVE_XCB
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>
#endif

namespace glsm::platform {

#ifdef GLSM_HAVE_XCB

// Owns the connection and closes it with the last shared_ptr. An atom that could not be looked up
// is XCB_ATOM_NONE, which the functions below test for or read as an absent property.
struct WindowSystem {
  xcb_connection_t* conn = nullptr;
  xcb_window_t root = 0;
  xcb_atom_t clientList = 0, wmName = 0, utf8 = 0, activeWindow = 0, wmState = 0, netWmState = 0,
             netWmStateHidden = 0, skipTaskbar = 0, skipPager = 0;
  ~WindowSystem() {
    if (conn) xcb_disconnect(conn);
  }
};

namespace {

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
  // The 0 asks the server to create the atom if it does not exist, so NONE comes back only when
  // the request fails.
  auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
  if (!reply) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

// The raw value of a property, read whole (up to 1 MiB).
std::vector<uint8_t> propertyBytes(WindowSystem& ws, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type,
                                    uint8_t* formatOut = nullptr) {
  std::vector<uint8_t> out;
  if (prop == XCB_ATOM_NONE) return out;
  // The length is counted in 4-byte units: 1 << 18 units are 262144 × 4 bytes, or 1 MiB.
  auto cookie = xcb_get_property(ws.conn, 0, w, prop, type, 0, 1u << 18);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(ws.conn, cookie, nullptr);
  if (!reply) return out;
  const int len = xcb_get_property_value_length(reply);
  // An absent property answers with type NONE. One of another type than requested answers with no
  // value bytes, so both end as an empty result.
  if (reply->type != XCB_ATOM_NONE && len > 0) {
    const auto* data = static_cast<const uint8_t*>(xcb_get_property_value(reply));
    out.assign(data, data + len);
  }
  if (formatOut) *formatOut = reply->format;
  std::free(reply);
  return out;
}

// Reads the bytes as 32-bit ids; atoms have the same size, so atom lists go through here too.
// Copying avoids any alignment demand on the bytes, and an incomplete id at the end is dropped: 10
// bytes give 2 ids.
std::vector<xcb_window_t> windowsOf(const std::vector<uint8_t>& bytes) {
  std::vector<xcb_window_t> out(bytes.size() / sizeof(xcb_window_t));
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(xcb_window_t));
  return out;
}

// An empty client list is taken as a sign that no window manager runs.
std::vector<xcb_window_t> topLevelWindows(WindowSystem& ws) {
  auto managed = windowsOf(propertyBytes(ws, ws.root, ws.clientList, XCB_ATOM_WINDOW));
  if (!managed.empty()) return managed;
  // No window manager: the mapped children of the root.
  std::vector<xcb_window_t> out;
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(ws.conn, xcb_query_tree(ws.conn, ws.root), nullptr);
  if (!tree) return out;
  const xcb_window_t* children = xcb_query_tree_children(tree);
  const int count = xcb_query_tree_children_length(tree);
  for (int i = 0; i < count; ++i) {
    auto* attrs = xcb_get_window_attributes_reply(ws.conn, xcb_get_window_attributes(ws.conn, children[i]), nullptr);
    // A window may vanish between the two requests; it then has no attributes and is skipped.
    if (attrs) {
      if (attrs->map_state == XCB_MAP_STATE_VIEWABLE) out.push_back(children[i]);
      std::free(attrs);
    }
  }
  std::free(tree);
  return out;
}

std::string windowTitle(WindowSystem& ws, xcb_window_t w) {
  auto bytes = propertyBytes(ws, w, ws.wmName, ws.utf8);
  // Older programs set only WM_NAME, in an encoding of their choice, so any type is accepted. The
  // bytes are not converted, and findWindowByTitle compares them as they are.
  if (bytes.empty()) bytes = propertyBytes(ws, w, XCB_ATOM_WM_NAME, XCB_ATOM_ANY);
  return std::string(bytes.begin(), bytes.end());
}

// Asks the newer _NET_WM_STATE first and falls back to WM_STATE, whose first 32-bit value is the
// window's state. With neither property the window counts as not minimised.
bool isMinimised(WindowSystem& ws, xcb_window_t w) {
  for (xcb_atom_t a : windowsOf(propertyBytes(ws, w, ws.netWmState, XCB_ATOM_ATOM)))
    if (a == ws.netWmStateHidden) return true;
  auto state = propertyBytes(ws, w, ws.wmState, ws.wmState);
  if (state.size() >= 4) {
    uint32_t value;
    std::memcpy(&value, state.data(), 4);
    return value == 3;  // IconicState
  }
  return false;
}

// A current server timestamp: window managers weigh activation requests by their time, and treat
// one without a time as stale more often than not.
xcb_timestamp_t serverTime(WindowSystem& ws) {
  // The server stamps property changes with its time, so a tiny window that is never mapped is
  // created just to receive one such event.
  const xcb_window_t probe = xcb_generate_id(ws.conn);
  const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(ws.conn, XCB_COPY_FROM_PARENT, probe, ws.root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
  // Appending zero bytes changes nothing but still raises the PropertyNotify event.
  xcb_change_property(ws.conn, XCB_PROP_MODE_APPEND, probe, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
  // Without the flush the requests could stay in the local buffer while the loop below waits for
  // their event.
  xcb_flush(ws.conn);
  xcb_timestamp_t time = XCB_CURRENT_TIME;
  // Other events that arrive meanwhile are freed and dropped. A broken connection ends the loop
  // with a null event, and XCB_CURRENT_TIME is answered.
  while (xcb_generic_event_t* ev = xcb_wait_for_event(ws.conn)) {
    // The mask removes the top bit, which marks events sent by another client.
    const bool done = (ev->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                      reinterpret_cast<xcb_property_notify_event_t*>(ev)->window == probe;
    if (done) time = reinterpret_cast<xcb_property_notify_event_t*>(ev)->time;
    std::free(ev);
    if (done) break;
  }
  // Only queued here; bringWindowForward flushes it along with its own message.
  xcb_destroy_window(ws.conn, probe);
  return time;
}

}  // namespace

std::shared_ptr<WindowSystem> connectWindowSystem() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return nullptr;
  int screenNumber = 0;
  xcb_connection_t* conn = xcb_connect(nullptr, &screenNumber);
  // xcb_connect reports failure through an error state on a non-null connection, which must still
  // be disconnected.
  if (!conn || xcb_connection_has_error(conn)) {
    if (conn) xcb_disconnect(conn);
    return nullptr;
  }
  auto ws = std::make_shared<WindowSystem>();
  ws->conn = conn;
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
  // The display string may name a screen, as in ":0.1" for screen 1; the iterator steps to it.
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  // `ws` already owns the connection, so leaving here closes it.
  if (!it.rem) return nullptr;
  ws->root = it.data->root;
  ws->clientList = intern(conn, "_NET_CLIENT_LIST");
  ws->wmName = intern(conn, "_NET_WM_NAME");
  ws->utf8 = intern(conn, "UTF8_STRING");
  ws->activeWindow = intern(conn, "_NET_ACTIVE_WINDOW");
  ws->wmState = intern(conn, "WM_STATE");
  ws->netWmState = intern(conn, "_NET_WM_STATE");
  ws->netWmStateHidden = intern(conn, "_NET_WM_STATE_HIDDEN");
  ws->skipTaskbar = intern(conn, "_NET_WM_STATE_SKIP_TASKBAR");
  ws->skipPager = intern(conn, "_NET_WM_STATE_SKIP_PAGER");
  return ws;
}

// The first match in list order wins when several windows share the title.
std::optional<std::uint64_t> findWindowByTitle(WindowSystem& ws, const std::string& title) {
  for (xcb_window_t w : topLevelWindows(ws)) {
    if (windowTitle(ws, w) == title) return w;
  }
  return std::nullopt;
}

void bringWindowForward(WindowSystem& ws, std::uint64_t window) {
  const auto w = static_cast<xcb_window_t>(window);
  // Asked anew on each call, since a window manager may start or end while the connection is open.
  const bool managed = !windowsOf(propertyBytes(ws, ws.root, ws.clientList, XCB_ATOM_WINDOW)).empty();
  if (managed && ws.activeWindow != XCB_ATOM_NONE) {
    // Activation through the window manager un-minimises and raises; direct requests would race it.
    xcb_client_message_event_t ev;
    std::memset(&ev, 0, sizeof ev);
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = w;
    ev.type = ws.activeWindow;
    ev.data.data32[0] = 2;  // source: a pager, which window managers obey without focus-stealing checks
    ev.data.data32[1] = serverTime(ws);
    // Sent to the root with both substructure masks, which is how such requests reach the window
    // manager.
    xcb_send_event(ws.conn, 0, ws.root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
  } else {
    // With no window manager to do it, the window is mapped, raised and focused by separate
    // requests, mapping first because an unmapped window cannot take the focus.
    if (isMinimised(ws, w)) xcb_map_window(ws.conn, w);
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(ws.conn, w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_set_input_focus(ws.conn, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
  }
  xcb_flush(ws.conn);
}

// The pause gives the window manager time to update the state before it is read. Five failed
// attempts take about 250 ms, after which it returns without a report.
void bringWindowForwardAndCheck(WindowSystem& ws, std::uint64_t window) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    bringWindowForward(ws, window);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!isMinimised(ws, static_cast<xcb_window_t>(window))) return;
  }
}

// Works on a mapped window, where the window manager keeps the state property and changes go
// through it by message.
void keepOutOfTaskbar(WindowSystem& ws, std::uint64_t window) {
  if (ws.netWmState == XCB_ATOM_NONE) return;
  xcb_client_message_event_t ev;
  std::memset(&ev, 0, sizeof ev);
  ev.response_type = XCB_CLIENT_MESSAGE;
  ev.format = 32;
  ev.window = static_cast<xcb_window_t>(window);
  ev.type = ws.netWmState;
  ev.data.data32[0] = 1;  // add
  // One message can carry two states, so both are added in a single request.
  ev.data.data32[1] = ws.skipTaskbar;
  ev.data.data32[2] = ws.skipPager;
  ev.data.data32[3] = 2;  // source: a pager
  xcb_send_event(ws.conn, 0, ws.root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&ev));
  xcb_flush(ws.conn);
}

// Writes the property directly, since a window manager does not yet handle an unmapped window.
// Only missing states are added, so a second call leaves no duplicates.
void keepOutOfTaskbarBeforeMap(WindowSystem& ws, std::uint64_t window) {
  if (ws.netWmState == XCB_ATOM_NONE || ws.skipTaskbar == XCB_ATOM_NONE) return;
  const auto w = static_cast<xcb_window_t>(window);
  // Read first because appending does not check for entries already there.
  const std::vector<xcb_atom_t> present = windowsOf(propertyBytes(ws, w, ws.netWmState, XCB_ATOM_ATOM));
  std::vector<xcb_atom_t> missing;
  for (xcb_atom_t atom : {ws.skipTaskbar, ws.skipPager}) {
    if (atom != XCB_ATOM_NONE && std::find(present.begin(), present.end(), atom) == present.end()) missing.push_back(atom);
  }
  if (missing.empty()) return;
  // Appended: the toolkit adds its own states to what it finds there when it maps the window.
  xcb_change_property(ws.conn, XCB_PROP_MODE_APPEND, w, ws.netWmState, XCB_ATOM_ATOM, 32,
                      static_cast<uint32_t>(missing.size()), missing.data());
  // A round trip, so the server has the property before the toolkit's map request on its own connection.
  std::free(xcb_get_input_focus_reply(ws.conn, xcb_get_input_focus(ws.conn), nullptr));
}

#else

// Without XCB the type is empty and connectWindowSystem answers null, so callers that check the
// connection do not reach the functions below.
struct WindowSystem {};

std::shared_ptr<WindowSystem> connectWindowSystem() { return nullptr; }
std::optional<std::uint64_t> findWindowByTitle(WindowSystem&, const std::string&) { return std::nullopt; }
void bringWindowForward(WindowSystem&, std::uint64_t) {}
void bringWindowForwardAndCheck(WindowSystem&, std::uint64_t) {}
void keepOutOfTaskbar(WindowSystem&, std::uint64_t) {}
void keepOutOfTaskbarBeforeMap(WindowSystem&, std::uint64_t) {}

#endif

}  // namespace glsm::platform
