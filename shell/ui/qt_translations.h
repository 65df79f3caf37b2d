// Qt's own texts (the standard context menus, the buttons of message boxes,
// the print dialog) in Japanese, as every text of the program is, whatever
// the user's locale: Qt's translations of its base module, from the folder
// where Qt keeps them (Debian's qt6-translations-l10n).
#pragma once

namespace mrv::ui {

// Loads the Japanese translations into the application; call it once, after
// the QApplication. False, with Qt's texts left in English, when they are not
// installed.
bool InstallQtTranslations();

}  // namespace mrv::ui
