#pragma once

// The toolkit's own translations: the texts of Qt's standard dialogs,
// buttons and context menus (file dialogs, message boxes, the edit menu of a
// text field) in the suite's language, Simplified Chinese. Each program
// installs them right after it made its application object.

class QCoreApplication;

namespace platform {

// Loads Qt's Simplified Chinese translations from where the system keeps
// them and installs them on `app`; false (and the English texts stay) when
// they are not there.
bool installToolkitTranslations(QCoreApplication &app);

} // namespace platform
