#include "widgets/frameless/QDialogEx.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include "widgets/frameless/FileDialogs.h"
#include "widgets/frameless/QFramelessWindowHelper.h"

namespace {

// Closes `dialog` the way the window system does (Alt+F4, the task bar).
void closeByWindowSystem(QWidget *dialog)
{
    ASSERT_NE(dialog->windowHandle(), nullptr);
    // A top-level QWindow closes through the window-system event path.
    dialog->windowHandle()->close();
}

} // namespace

TEST(QDialogEx, ExecReturnsTheResultOfHowTheDialogClosed)
{
    struct Case
    {
        const char *name;
        std::function<void(QDialogEx *)> close;
        int expected;
    };
    const Case cases[] = {
        {"button result",
         [](QDialogEx *d) {
             d->result = 6;
             d->close();
         },
         6},
        {"plain close", [](QDialogEx *d) { d->close(); }, QDialogEx::ResultOk},
        {"close with no", [](QDialogEx *d) { d->closeWithNo(); }, QDialogEx::ResultNo},
        // Never the preset "OK" for a close the user did not confirm.
        {"window system", [](QDialogEx *d) { closeByWindowSystem(d); }, QDialogEx::ResultClosed},
    };
    for (const Case &c : cases) {
        for (bool onHeap : {false, true}) {
            QDialogEx stackDialog(nullptr, 8);
            QDialogEx *dialog = onHeap ? new QDialogEx(nullptr, 8) : &stackDialog;
            QPointer<QDialogEx> guard(dialog);
            if (onHeap)
                dialog->setAttribute(Qt::WA_DeleteOnClose);
            // Closed from inside the dialog's own event loop.
            QTimer::singleShot(0, dialog, [&c, dialog]() { c.close(dialog); });
            EXPECT_EQ(dialog->exec(), c.expected) << c.name << (onHeap ? " (heap)" : "");
            if (onHeap) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                EXPECT_TRUE(guard.isNull()) << c.name;
            }
        }
    }
}

TEST(QDialogEx, ExecAnswerSeamAnswersWithoutAnEventLoop)
{
    QDialogEx::setExecAnswer([](QDialogEx *) { return 42; });
    QDialogEx dialog(nullptr, 8);
    EXPECT_EQ(dialog.exec(), 42);
    EXPECT_FALSE(dialog.isVisible());
    // An answer that closes the dialog itself keeps the dialog's result.
    QDialogEx::setExecAnswer([](QDialogEx *d) {
        d->closeWithNo();
        return 42;
    });
    EXPECT_EQ(dialog.exec(), QDialogEx::ResultNo);
    QDialogEx::setExecAnswer({});
    EXPECT_FALSE(QDialogEx::hasExecAnswer());
}

// A modal dialog runs as a dialog-type window that names its owner, so that
// the window manager keeps it above the window it blocks, also when the
// owner is shown or raised after it (a message at start-up).
TEST(QDialogEx, AModalDialogStaysAboveItsOwner)
{
    QWidget owner;
    owner.resize(300, 200);
    owner.show();
    auto *dialog = new QDialogEx(&owner, 8);
    Qt::WindowType type = Qt::Widget;
    QWindow *seenOwner = nullptr;
    QDialogEx::setExecAnswer([&](QDialogEx *d) {
        type = d->windowType();
        seenOwner = d->windowHandle() ? d->windowHandle()->transientParent() : nullptr;
        return 6;
    });
    EXPECT_EQ(dialog->exec(), 6);
    QDialogEx::setExecAnswer({});
    EXPECT_EQ(type, Qt::Dialog);
    EXPECT_EQ(seenOwner, owner.windowHandle());
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
    delete dialog;
}

TEST(QDialogEx, DestroyingTheDialogFreesItsHelper)
{
    auto *dialog = new QDialogEx(nullptr, 8);
    QPointer<QFramelessWindowHelper> helper = dialog->helper();
    ASSERT_FALSE(helper.isNull());
    EXPECT_EQ(helper->window(), dialog);
    EXPECT_EQ(dialog->centralContent()->objectName(), QStringLiteral("MAIN_CENTRAL_WIDGET"));
    delete dialog;
    EXPECT_TRUE(helper.isNull());
}

TEST(FileDialogs, AnswerSeamReplacesThePlatformDialog)
{
    QList<filedialogs::Kind> asked;
    filedialogs::setAnswer([&](filedialogs::Kind kind, const QString &caption, const QString &, const QString &) {
        asked.append(kind);
        return caption == QStringLiteral("cancel") ? QString() : QStringLiteral("/tmp/picked");
    });
    EXPECT_EQ(filedialogs::getOpenFileName(nullptr, QStringLiteral("open")), QStringLiteral("/tmp/picked"));
    EXPECT_EQ(filedialogs::getSaveFileName(nullptr, QStringLiteral("cancel")), QString());
    EXPECT_EQ(filedialogs::getExistingDirectory(nullptr, QStringLiteral("dir")), QStringLiteral("/tmp/picked"));
    filedialogs::setAnswer({});
    EXPECT_EQ(asked, (QList<filedialogs::Kind>{filedialogs::Kind::OpenFile, filedialogs::Kind::SaveFile,
                                               filedialogs::Kind::ExistingDirectory}));
}
