#pragma once
// Qt's own words (the edit menu of a text box, standard buttons) in Chinese,
// like the rest of the window: Qt's translation for zh_CN, from where Qt's
// translations are installed (Debian's qt6-translations-l10n).

class QCoreApplication;

namespace tessaly::app {

// Installs the translation into `application`, which owns it. False when it
// is not installed: Qt's words then stay English.
bool InstallQtChineseTranslation(QCoreApplication& application);

}  // namespace tessaly::app
