#include "widgets/app/ApplicationStyle.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <gtest/gtest.h>

namespace {

struct StyleScope
{
    QFont savedFont = QApplication::font();
    ~StyleScope()
    {
        qApp->setStyleSheet(QString());
        QApplication::setFont(savedFont);
    }
};

} // namespace

TEST(ApplicationStyle, SheetAndFontAreInstalled)
{
    StyleScope scope;
    ASSERT_TRUE(appstyle::applyApplicationStyle(*qApp, appstyle::mainStyleSheetResource(), 13, true));
    EXPECT_TRUE(qApp->styleSheet().startsWith(QLatin1String("QLabel")));
    EXPECT_EQ(QApplication::font().family(), QStringLiteral("Microsoft YaHei"));
    EXPECT_EQ(QApplication::font().pixelSize(), 13);
    EXPECT_EQ(QApplication::font().hintingPreference(), QFont::PreferFullHinting);

    QLabel label(QStringLiteral("文字"));
    label.ensurePolished();
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0x1A, 0x1E, 0x2E));

    QLineEdit edit;
    edit.setEnabled(false);
    edit.ensurePolished();
    EXPECT_EQ(edit.palette().color(QPalette::Disabled, QPalette::Text), QColor(0x8E, 0x9A, 0xA9, 0x99));
}

TEST(ApplicationStyle, ScrollBarWidthsByContext)
{
    StyleScope scope;
    ASSERT_TRUE(appstyle::applyApplicationStyle(*qApp, appstyle::mainStyleSheetResource(), 13, false));
    EXPECT_EQ(QApplication::font().hintingPreference(), QFont::PreferDefaultHinting);

    QScrollBar plain(Qt::Vertical);
    plain.ensurePolished();
    EXPECT_EQ(plain.sizeHint().width(), 5);

    QScrollBar suspended(Qt::Vertical);
    suspended.setObjectName(QStringLiteral("QSuspendedScrollBar"));
    suspended.ensurePolished();
    EXPECT_EQ(suspended.sizeHint().width(), 4);

    QScrollArea blue;
    blue.setObjectName(QStringLiteral("BlueScroll"));
    // The bars exist (and were styled) before the name was set: polish again.
    blue.style()->unpolish(blue.verticalScrollBar());
    blue.style()->polish(blue.verticalScrollBar());
    EXPECT_EQ(blue.verticalScrollBar()->sizeHint().width(), 4);
}

TEST(ApplicationStyle, MissingSheetLeavesDefaults)
{
    StyleScope scope;
    const QFont before = QApplication::font();
    EXPECT_FALSE(appstyle::applyApplicationStyle(*qApp, QStringLiteral(":/no/such.css"), 13, true));
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_EQ(QApplication::font(), before);
}

TEST(ApplicationStyle, SearchSheetIsTheLabelAndScrollBarSubset)
{
    QFile f(appstyle::searchStyleSheetResource());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QLatin1String("QScrollBar::handle:hover")));
    EXPECT_FALSE(text.contains(QLatin1String("QLineEdit")));
    EXPECT_FALSE(text.contains(QLatin1String("BlueScroll")));
}
