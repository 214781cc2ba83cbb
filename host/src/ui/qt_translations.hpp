#pragma once
// Qt's own texts (the buttons and labels of its file dialogs and message boxes) in the interface
// language, from the translations Qt installs with itself.

namespace glsm::ui {

// Korean loads Qt's Korean catalogue; English removes it (Qt's own texts are English). A missing
// catalogue leaves Qt's texts English. Answers whether Qt's texts are now in the asked language.
bool applyQtTranslations(bool english);

}  // namespace glsm::ui
