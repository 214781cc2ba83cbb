/*
 * Checks that Qt's own file dialog follows the interface language when it switches from English to
 * Korean and back. Each check builds a fresh dialog after applyQtTranslations and reads the texts
 * of its labels and buttons.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include "ui/qt_translations.hpp"

using namespace glsm;

namespace {

struct DialogTexts {
  QString lookIn, fileName, accept, cancel;
};

// The texts of Qt's own open dialog, the one the host shows on this desktop.
DialogTexts openDialogTexts() {
  QFileDialog dialog(nullptr, QStringLiteral("열기"));
  // Qt's widget dialog has to be forced, since a native one offers no child labels and buttons to
  // read.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  DialogTexts texts;
  // The children are found by the object names Qt gives them. A missing one leaves its text empty,
  // which fails the comparisons instead of crashing.
  if (auto* label = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"))) texts.lookIn = label->text();
  if (auto* label = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"))) texts.fileName = label->text();
  if (auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
    if (auto* open = box->button(QDialogButtonBox::Open)) texts.accept = open->text();
    if (auto* cancel = box->button(QDialogButtonBox::Cancel)) texts.cancel = cancel->text();
  }
  return texts;
}

}  // namespace

TEST(QtTranslations, FileDialogsFollowTheInterfaceLanguageBothWays) {
  ASSERT_TRUE(ui::applyQtTranslations(true));
  const DialogTexts english = openDialogTexts();
  EXPECT_EQ(english.lookIn.toStdString(), "Look in:");
  EXPECT_EQ(english.fileName.toStdString(), "File &name:");
  EXPECT_EQ(english.accept.toStdString(), "&Open");
  EXPECT_EQ(english.cancel.toStdString(), "Cancel");

  ASSERT_TRUE(ui::applyQtTranslations(false)) << "Qt's Korean translations are installed";
  const DialogTexts korean = openDialogTexts();
  for (const QString& text : {korean.lookIn, korean.fileName, korean.accept, korean.cancel}) {
    // The range covers the Hangul syllables. One of them in each text is enough, so the test does
    // not depend on the exact wording.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("[\\x{AC00}-\\x{D7A3}]")))) << text.toStdString();
  }
  ASSERT_TRUE(ui::applyQtTranslations(false));  // switching to the same language twice loads it once
  EXPECT_EQ(openDialogTexts().cancel, korean.cancel);

  ASSERT_TRUE(ui::applyQtTranslations(true));
  EXPECT_EQ(openDialogTexts().cancel.toStdString(), "Cancel");
}
