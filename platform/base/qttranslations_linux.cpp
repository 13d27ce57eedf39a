#include "platform/base/platformlog.h"
#include "qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace platform {

bool installToolkitTranslations(QCoreApplication &app)
{
    // Debian's qttranslations5-l10n puts them beside Qt's other files.
    const QString folder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    // "qt" pulls in the modules' catalogues (qtbase among them).
    auto *translator = new QTranslator(&app);
    if (!translator->load(chinese, QStringLiteral("qt"), QStringLiteral("_"), folder)
        || !QCoreApplication::installTranslator(translator)) {
        qCWarning(lcPlatform) << "Qt's Chinese translations are not in" << folder
                              << "(package qttranslations5-l10n): standard dialogs stay in English";
        delete translator;
        return false;
    }
    return true;
}

} // namespace platform
