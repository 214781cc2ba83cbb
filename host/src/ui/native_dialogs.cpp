/*
 * Turns a dialog request into a Qt file dialog, runs it until the user answers and gives back the
 * first chosen path. Cancelling and an empty selection both come out as nullopt.
 */
#include "ui/native_dialogs.hpp"

#include <QFileDialog>
#include <QStringList>

namespace glsm::ui {

std::optional<std::string> QtDialogService::show(const core::DialogRequest& request) {
  // The owner is asked for at each call, so a main window created or gone since construction is
  // taken into account; without one the dialog has no parent.
  QWidget* owner = owner_ ? owner_() : nullptr;
  QFileDialog dialog(owner, QString::fromStdString(request.title));
  if (owner) dialog.setWindowModality(Qt::WindowModal);
  if (request.startFolder) dialog.setDirectory(QString::fromStdString(*request.startFolder));

  if (!request.filterName.empty()) {
    QStringList patterns;
    for (const auto& ext : request.extensions) patterns << QStringLiteral("*.") + QString::fromStdString(ext);
    // Builds Qt's filter syntax: the name "Text" with the extensions txt and md becomes "Text
    // (*.txt *.md)". Extensions are therefore expected without their dot.
    dialog.setNameFilter(QString::fromStdString(request.filterName) + " (" + patterns.join(' ') + ")");
  }
  switch (request.kind) {
    case core::DialogKind::OpenFile:
      dialog.setAcceptMode(QFileDialog::AcceptOpen);
      dialog.setFileMode(QFileDialog::ExistingFile);
      break;
    case core::DialogKind::SaveFile:
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setFileMode(QFileDialog::AnyFile);
      // A name typed without an extension gets the filter's one (the overwrite question then
      // asks about the name that is really written).
      if (!request.extensions.empty()) dialog.setDefaultSuffix(QString::fromStdString(request.extensions.front()));
      if (request.proposedName) dialog.selectFile(QString::fromStdString(*request.proposedName));
      break;
    case core::DialogKind::PickFolder:
      dialog.setAcceptMode(QFileDialog::AcceptOpen);
      dialog.setFileMode(QFileDialog::Directory);
      dialog.setOption(QFileDialog::ShowDirsOnly, true);
      break;
  }
  // exec() runs a nested event loop, so timers and other events are still handled before this call
  // returns.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.front().toStdString();
}

}  // namespace glsm::ui
