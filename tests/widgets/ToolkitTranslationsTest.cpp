// Qt's own dialogs speak Chinese once a program has started as the suite's
// programs do: the file dialog's buttons and labels, and the standard
// buttons of a button box.
#include "platform/base/qttranslations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

// The test installs the toolkit's translators on the application object, which outlives it, so the
// fixture takes them off again afterwards and later tests in the process start without them.
class ToolkitTranslations : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // findChildren returns a list of its own, so deleting a child inside the loop does not
        // disturb the iteration.
        for (QTranslator *t : qApp->findChildren<QTranslator *>(QString(), Qt::FindDirectChildrenOnly)) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
};

TEST_F(ToolkitTranslations, TheFileDialogsButtonsReadChinese)
{
    // Installed before any dialog is built, so that widgets look up their texts in Chinese as they
    // are constructed.
    ASSERT_TRUE(platform::installToolkitTranslations(*qApp)) << "Debian's qttranslations5-l10n is needed";
    QFileDialog dialog(nullptr, QStringLiteral("选择整理目录"));
    // A native dialog would have no child widgets for findChild to search.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    ASSERT_NE(buttons, nullptr);
    QStringList texts;
    for (QAbstractButton *b : buttons->buttons())
        texts << b->text();
    // Also keeps the loop below from passing on an empty list.
    ASSERT_EQ(texts.size(), 2);
    for (const QString &text : qAsConst(texts)) {
        SCOPED_TRACE(text.toStdString());
        // A substring match also catches labels with a mnemonic, such as "&Choose".
        EXPECT_FALSE(text.contains(QLatin1String("Choose")) || text.contains(QLatin1String("Cancel"))
                     || text.contains(QLatin1String("Open")));
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("取消")) || texts.contains(QStringLiteral("取消(&C)")))
        << texts.join(QLatin1Char('|')).toStdString();
    QStringList labels;
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        labels << label->text();
    EXPECT_FALSE(labels.contains(QStringLiteral("Look in:"))) << labels.join(QLatin1Char('|')).toStdString();

    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The label may carry a mnemonic or not, so both English spellings are ruled out.
    EXPECT_NE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("&Cancel"));
    EXPECT_NE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
}

} // namespace
