/*
 * Builds progress dialogs from sets of flags and checks their buttons, sizes, closing, text
 * eliding and the expandable detail row, then the sweep animation of the progress bar. The flags
 * have to be set before buildBody(). A closed dialog deletes itself through a deferred delete, so
 * the tests deliver that event themselves and use QPointer to see the dialog go. The bar is
 * stepped by direct calls to its update slot, which keeps the offsets exact.
 */
#include "widgets/frameless/QProgressMessageDialog.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QWindow>
#include <gtest/gtest.h>

#include "widgets/QProgressLw.h"
#include "widgets/QPushButtonKx.h"

namespace {

// Filled by position in the tables below, so the member order matters: cancel, background, row,
// cancelEnabled.
struct Options
{
    bool cancel = true;
    bool background = false;
    bool row = true;
    bool cancelEnabled = true;
};

// The dialog has no parent and is returned as a raw pointer: the caller has to close it, after
// which it deletes itself.
QProgressMessageDialog *makeDialog(const Options &o)
{
    auto *dialog = new QProgressMessageDialog(nullptr, QStringLiteral("软件更新"));
    dialog->hasCancelButton = o.cancel;
    dialog->hasBackgroundButton = o.background;
    dialog->hasButtonRow = o.row;
    dialog->cancelEnabled = o.cancelEnabled;
    dialog->buildBody();
    dialog->show();
    return dialog;
}

} // namespace

TEST(QProgressMessageDialog, ButtonRowsFollowTheFlags)
{
    struct Case
    {
        Options o;
        // What is expected, not what was asked for: without a button row neither button exists,
        // even with both flags set.
        bool cancel;
        bool cancelEnabled;
        bool background;
        // Compared with the maximum size. With a button row, maximum and minimum height are both
        // 194, so the height is fixed; without one it can grow from 163.
        QSize fixed;
        int minHeight;
    };
    const Case cases[] = {
        {{}, true, true, false, QSize(430, 194), 194},
        {{true, true, true, true}, true, true, true, QSize(430, 194), 194},
        {{false, true, true, true}, false, false, true, QSize(430, 194), 194},
        {{true, false, true, false}, true, false, false, QSize(430, 194), 194},
        {{true, true, false, true}, false, false, false, QSize(430, QWIDGETSIZE_MAX), 163},
    };
    for (const Case &c : cases) {
        // The pointer difference gives the case's index for failure messages.
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        QPointer<QProgressMessageDialog> d = makeDialog(c.o);
        EXPECT_EQ(d->cancelButton() != nullptr, c.cancel);
        if (d->cancelButton())
            EXPECT_EQ(d->cancelButton()->isEnabled(), c.cancelEnabled);
        EXPECT_EQ(d->backgroundButton() != nullptr, c.background);
        EXPECT_EQ(d->maximumSize(), c.fixed);
        EXPECT_EQ(d->minimumHeight(), c.minHeight);
        EXPECT_EQ(d->minimumWidth(), 430);
        d->close();
        // Deferred deletes wait for an event loop, and none runs here, so the event is delivered
        // by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(d.isNull());
    }
}

TEST(QProgressMessageDialog, CancelClosesButTheWindowSystemCannot)
{
    QPointer<QProgressMessageDialog> d = makeDialog({true, true, true, true});
    QSignalSpy cancelled(d.data(), &QProgressMessageDialog::signalCancelOrCloseBtnClicked);
    QSignalSpy background(d.data(), &QProgressMessageDialog::signalBackgroundBtnClicked);

    // Closing the QWindow takes the window system's path instead of the dialog's own close(), and
    // the dialog must refuse it.
    d->windowHandle()->close(); // Alt+F4
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(cancelled.count(), 0);

    d->backgroundButton()->click();
    EXPECT_EQ(background.count(), 1);
    EXPECT_TRUE(d->isVisible());
    // Hiding keeps the button object, so backgroundButton() can still be used on the next line.
    d->setBackgroundButtonHidden(true);
    EXPECT_FALSE(d->backgroundButton()->isVisible());
    d->setCloseButtonHidden(true);
    EXPECT_FALSE(d->cancelButton()->isVisible());
    d->setCloseButtonHidden(false);

    // The click emits the signal with argument 1, sets the result and hides the dialog. The object
    // lives until the deferred delete, so its result can still be read.
    d->cancelButton()->click();
    ASSERT_EQ(cancelled.count(), 1);
    EXPECT_EQ(cancelled.at(0).at(0).toInt(), 1);
    EXPECT_EQ(d->result, QDialogEx::ResultNo);
    EXPECT_FALSE(d->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(d.isNull());
}

TEST(QProgressMessageDialog, MessagesAreElidedPlainTextAndDetailsExpandOnce)
{
    QProgressMessageDialog *d = makeDialog({});
    // Far wider than the label, with markup in front and a file ending behind, so the checks can
    // tell that the middle is elided and the tags stay text.
    const QString name =
        QStringLiteral("<b>下载</b>_") + QString(200, QLatin1Char('a')) + QStringLiteral("_end.zip");
    // Before the details are expanded the second text is not shown; afterwards it goes to the
    // status label and the first to the detail label.
    d->setMessage(name, QStringLiteral("ignored"));
    QLabel *status = d->statusLabel();
    EXPECT_EQ(status->textFormat(), Qt::PlainText);
    EXPECT_LE(status->fontMetrics().horizontalAdvance(status->text()), 280);
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("<b>下载")));
    EXPECT_TRUE(status->text().endsWith(QStringLiteral("_end.zip")));
    // The tool tip holds the whole name, shown literally.
    EXPECT_TRUE(status->toolTip().contains(QStringLiteral("&lt;b&gt;")));

    d->setMessage(QStringLiteral("short.zip"));
    EXPECT_EQ(status->text(), QStringLiteral("short.zip"));
    // A text that fits needs no tool tip, so the one from the long name has to be cleared.
    EXPECT_TRUE(status->toolTip().isEmpty());

    d->expandDetails();
    EXPECT_TRUE(d->detailsExpanded());
    EXPECT_TRUE(d->detailRow()->isVisible());
    EXPECT_EQ(d->minimumHeight(), 243);
    // Differs from the 243 set by the first expansion, so a second one that ran again would show.
    d->setMinimumHeight(250);
    d->expandDetails(); // once only
    EXPECT_EQ(d->minimumHeight(), 250);

    d->setMessage(name, QStringLiteral("3/5"));
    EXPECT_LE(d->detailLabel()->fontMetrics().horizontalAdvance(d->detailLabel()->text()), 330);
    // Wider than the status label's limit of 280, which proves that the detail label elides to its
    // own limit of 330.
    EXPECT_GT(d->detailLabel()->fontMetrics().horizontalAdvance(d->detailLabel()->text()), 280);
    EXPECT_EQ(status->text(), QStringLiteral("3/5"));
    d->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(QProgressLw, SweepStartsWithTheFirstPositiveValue)
{
    QProgressLw bar;
    bar.resize(390, 3);
    bar.show();
    EXPECT_EQ(bar.sweepSize(), QSize(172, 3));
    bar.setValue(0);
    EXPECT_FALSE(bar.isSweepRunning());
    // Clamped to 100, and the first value above 0 starts the sweep.
    bar.setValue(150);
    EXPECT_EQ(bar.value(), 100);
    EXPECT_TRUE(bar.isSweepRunning());
    // Starts at minus half the sweep width, 172 / 2 = 86, and a step adds 8: -86 + 8 = -78.
    EXPECT_EQ(bar.sweepOffset(), -86);
    bar.slotUpdateAnimation();
    EXPECT_EQ(bar.sweepOffset(), -78);
    bar.hide();
    EXPECT_FALSE(bar.isSweepRunning());
    bar.slotUpdateAnimation(); // a hidden bar does not advance
    EXPECT_EQ(bar.sweepOffset(), -78);

    // The sweep wraps once it has passed the filled part.
    bar.show();
    bar.setValue(10);
    for (int i = 0; i < 40; ++i)
        bar.slotUpdateAnimation();
    // The bound is the filled part, 10 % of 390 = 39, plus half the sweep and one step, 133 in
    // all. Forty steps add 320, so without the wrap the offset would end far beyond it.
    EXPECT_LE(bar.sweepOffset(), 39 + 86 + 8);
}
