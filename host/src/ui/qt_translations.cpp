/*
 * Switches Qt's own texts by dropping the translators installed earlier and, for Korean, loading
 * one per catalogue that can be found. Calling it again is fine, since each call starts from an
 * empty list.
 */
#include "ui/qt_translations.hpp"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>
#include <vector>

namespace glsm::ui {

namespace {

// The widgets' catalogue holds the dialogs' texts; the web engine's holds its context menus.
constexpr const char* kCatalogues[] = {"qtbase", "qtwebengine"};

// Owns the translators: Qt keeps only pointers to them, so they must live as long as they are
// installed.
std::vector<std::unique_ptr<QTranslator>>& installed() {
  static std::vector<std::unique_ptr<QTranslator>> translators;
  return translators;
}

}  // namespace

bool applyQtTranslations(bool english) {
  auto& translators = installed();
  for (auto& translator : translators) QCoreApplication::removeTranslator(translator.get());
  translators.clear();
  if (english) return true;
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  const QLocale korean(QLocale::Korean, QLocale::SouthKorea);
  bool widgets = false;
  for (const char* catalogue : kCatalogues) {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(korean, QString::fromLatin1(catalogue), QStringLiteral("_"), folder)) continue;
    if (!QCoreApplication::installTranslator(translator.get())) continue;
    // Only the first catalogue decides the answer; without the web engine's one the result is
    // still true.
    if (catalogue == kCatalogues[0]) widgets = true;
    translators.push_back(std::move(translator));
  }
  return widgets;
}

}  // namespace glsm::ui
