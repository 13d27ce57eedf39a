// Entry point of the file-name search program.
#include "widgets/WidgetOptions.h"
#include "widgets/app/ApplicationStyle.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    // The widget library's variants of this program, before any widget exists.
    setWidgetOptions(searchProgramWidgetOptions());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("norvoSearch"));
    appstyle::applyApplicationStyle(app, appstyle::searchStyleSheetResource(), 12, false);

    QLabel window(QStringLiteral("搜索"));
    window.setWindowTitle(QStringLiteral("诺沃搜索"));
    window.resize(640, 420);
    window.show();
    return app.exec();
}
