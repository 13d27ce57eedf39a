/*
 * Asks the user about one launcher in a message box and registers that question as the callback
 * the launcher code uses.
 */
#include "desktop/LauncherTrustPrompt.h"

#include "core/SystemUtils.h"
#include "platform/base/desktopentry.h"
#include "platform/fileentry.h"
#include "widgets/frameless/MessageDialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// A question with No and OK, No the default button.
constexpr int kQuestionNoDefault = 0x30000024;
constexpr int kFirstButton = 6;

// Free functions have no class to take a translation context from, so it is named here.
QString tr(const char *text)
{
    return QCoreApplication::translate("LauncherTrustPrompt", text);
}

} // namespace

bool askToTrustLauncher(const QString &launcherPath)
{
    const QString name = platform::DesktopEntry::fromFile(launcherPath).name();
    const QString file = QDir::toNativeSeparators(QFileInfo(launcherPath).absoluteFilePath());
    // The two-argument arg() fills both places in one pass, so a "%2" inside the name stays as it
    // is.
    const QString detail = name.isEmpty() ? file : QStringLiteral("%1（%2）").arg(name, file);
    return MessageDialog::showMessageDetail(nullptr, tr("此启动器来自不受信任的位置，是否信任并启动？"), detail,
                                            tr("启动器"), kQuestionNoDefault, tr("信任并启动"), tr("取消"))
           == kFirstButton;
}

void installLauncherTrustPrompt()
{
    setLauncherTrustQuestion(askToTrustLauncher);
}
