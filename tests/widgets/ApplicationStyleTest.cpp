/*
 * Applies the application-wide style sheet and font, checks what real widgets make of them, and
 * compares the two sheet resources as text. Every test that applies a sheet holds a StyleScope
 * first, because sheet and font belong to the whole application and would carry over into the next
 * test. Labels, edits and bars are never shown, so each is polished by hand before its palette or
 * size hint is read. The text tests reduce the sheets to lists of selectors and compare those.
 */
#include "widgets/app/ApplicationStyle.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <gtest/gtest.h>

namespace {

// Create it before the sheet is applied: the font is saved at construction. The destructor also
// runs when an ASSERT leaves the test early. The sheet is emptied, not put back, so one set before
// the scope is lost.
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
    EXPECT_EQ(QApplication::font().family(), appstyle::suiteFontFamily());
    EXPECT_EQ(QApplication::font().pixelSize(), 13);
    EXPECT_EQ(QApplication::font().hintingPreference(), QFont::PreferFullHinting);

    QLabel label(QStringLiteral("文字"));
    label.ensurePolished();
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0x1A, 0x1E, 0x2E));

    QLineEdit edit;
    edit.setEnabled(false);
    edit.ensurePolished();
    // The fourth value is the alpha: 0x99 is 153 of 255, so disabled text is drawn 60 % opaque.
    EXPECT_EQ(edit.palette().color(QPalette::Disabled, QPalette::Text), QColor(0x8E, 0x9A, 0xA9, 0x99));
}

TEST(ApplicationStyle, OneInstalledFamilyDrawsLatinAndChinese)
{
    const QString family = appstyle::suiteFontFamily();
    const QStringList installed = QFontDatabase().families();
    // The name is pinned down only where the preferred family is missing and the substitute is
    // there; other machines go straight on to the next check.
    if (!installed.contains(QStringLiteral("Microsoft YaHei"))
        && installed.contains(QStringLiteral("Noto Sans CJK SC")))
        EXPECT_EQ(family, QStringLiteral("Noto Sans CJK SC"));
    if (!installed.contains(family))
        GTEST_SKIP() << "no font with Chinese glyphs is installed";
    // The family really is the one that draws: digits and Chinese come from it.
    QFont font(family);
    font.setPixelSize(13);
    // QFontInfo reports the font that was matched, while QFont::family() would only repeat the
    // name asked for.
    EXPECT_EQ(QFontInfo(font).family(), family);
    const QList<QFontDatabase::WritingSystem> systems = QFontDatabase().writingSystems(family);
    EXPECT_TRUE(systems.contains(QFontDatabase::Latin));
    EXPECT_TRUE(systems.contains(QFontDatabase::SimplifiedChinese));

    // Widgets that name the preferred family get the same one.
    StyleScope scope;
    ASSERT_TRUE(appstyle::applyApplicationStyle(*qApp, appstyle::mainStyleSheetResource(), 13, false));
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("Microsoft YaHei"))).family(), family);
}

TEST(ApplicationStyle, ScrollBarWidthsByContext)
{
    StyleScope scope;
    ASSERT_TRUE(appstyle::applyApplicationStyle(*qApp, appstyle::mainStyleSheetResource(), 13, false));
    // The last argument was false here and true in the first test, which expects full hinting.
    EXPECT_EQ(QApplication::font().hintingPreference(), QFont::PreferDefaultHinting);

    QScrollBar plain(Qt::Vertical);
    plain.ensurePolished();
    EXPECT_EQ(plain.sizeHint().width(), 5);

    QScrollBar suspended(Qt::Vertical);
    // The name has to be set before the first polish, or a rule that selects by name would not
    // match.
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
    // Comparing whole fonts also catches a failed call that changed only the size or the hinting.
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

namespace {

// The selectors of a sheet: the text before each "{".
QStringList selectors(const QString &sheet)
{
    QStringList out;
    const QStringList blocks = sheet.split(QLatin1Char('}'));
    for (const QString &block : blocks) {
        const int brace = block.indexOf(QLatin1Char('{'));
        if (brace < 0)
            continue;
        QString head = block.left(brace);
        const int comment = head.lastIndexOf(QLatin1String("*/"));
        if (comment >= 0)
            head = head.mid(comment + 2);
        out << head.trimmed();
    }
    return out;
}

// A resource that cannot be opened gives an empty text, which the count of rules below would show.
QString fileText(const QString &resource)
{
    QFile f(resource);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(ApplicationStyle, MainSheetIsTheSharedRulesFollowedByItsOwn)
{
    bool opened = false;
    const QString main = appstyle::styleSheetText(appstyle::mainStyleSheetResource(), &opened);
    ASSERT_TRUE(opened);
    const QString search = appstyle::styleSheetText(appstyle::searchStyleSheetResource(), &opened);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(main.startsWith(search));
    // A byte order mark at the head of a joined file would land inside the text and stick to the
    // next selector.
    EXPECT_FALSE(main.contains(QChar(0xFEFF)));

    const QStringList mainRules = selectors(main);
    const QStringList searchRules = selectors(search);
    // The counts hang together: 11 shared rules and 28 of the main sheet's own make 39. A new rule
    // changes the count of its file and the total.
    EXPECT_EQ(mainRules.size(), 39);
    EXPECT_EQ(searchRules.size(), 11);
    EXPECT_EQ(mainRules.first(), QStringLiteral("QLabel"));
    EXPECT_EQ(mainRules.last(), QStringLiteral("QDateTimeEdit::up-button::hover:pressed"));
    // No rule is written in both files.
    const QStringList own = selectors(fileText(appstyle::mainStyleSheetResource()));
    EXPECT_EQ(own.size(), 28);
    for (const QString &rule : own)
        EXPECT_FALSE(searchRules.contains(rule)) << qPrintable(rule);
}

TEST(ApplicationStyle, SearchSheetStylesLabelsAndScrollBarsOnly)
{
    StyleScope scope;
    ASSERT_TRUE(appstyle::applyApplicationStyle(*qApp, appstyle::searchStyleSheetResource(), 12, false));
    EXPECT_EQ(QApplication::font().pixelSize(), 12);
    QLabel label(QStringLiteral("文字"));
    label.ensurePolished();
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0x1A, 0x1E, 0x2E));
    QScrollBar bar(Qt::Vertical);
    bar.ensurePolished();
    EXPECT_EQ(bar.sizeHint().width(), 5);
    QLineEdit edit;
    edit.setEnabled(false);
    edit.ensurePolished();
    // The colour the main sheet gives a disabled edit must be absent, as this sheet has no
    // QLineEdit rule.
    EXPECT_NE(edit.palette().color(QPalette::Disabled, QPalette::Text), QColor(0x8E, 0x9A, 0xA9, 0x99));
}
