/*
 * Reads and writes the system clipboard's plain text through Qt, reporting failure as text instead
 * of throwing.
 */
#include "ui/clipboard.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace glsm::ui {

// The first field is the text and the second the error; both stay empty when there is simply no
// text.
core::ClipboardRead QtClipboardService::readText() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return {std::nullopt, std::string("The native clipboard is not accessible.")};
  const QMimeData* mime = clipboard->mimeData(QClipboard::Clipboard);
  // No text on offer (an empty clipboard, or only an image) answers null rather than "".
  if (!mime || !mime->hasText()) return {std::nullopt, std::nullopt};
  return {mime->text().toStdString(), std::nullopt};
}

// Returns nothing on success, otherwise the error text.
std::optional<std::string> QtClipboardService::writeText(const std::string& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return std::string("Could not place the specified text to the clipboard");
  clipboard->setText(QString::fromStdString(text), QClipboard::Clipboard);
  return std::nullopt;
}

}  // namespace glsm::ui
