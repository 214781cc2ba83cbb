#pragma once
// The persistent web profile of both pages.

class QObject;
class QWebEngineProfile;

namespace glsm::ui {

// Local storage and caches live under the per-user data and cache folders of the application
// identifier; media plays without a gesture; downloads are refused; only the app scheme (and
// data/blob URLs) may be requested.
QWebEngineProfile* createWebProfile(QObject* parent);

}  // namespace glsm::ui
