// Gallery page of the painted field frames in the states that need a window
// of their own (focus, hover) and under the search program's options:
// chromePage() writes "chrome.png".
#include "GalleryPage.h"

#include "widgets/QComboBoxKx.h"
#include "widgets/QLineEditKx.h"
#include "widgets/SvgTint.h"
#include "widgets/WidgetOptions.h"
#include "widgets/edits/QTextEditKx.h"

#include <QApplication>
#include <QEventLoop>
#include <QHoverEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <functional>

namespace {

// The trailing slash matters because icon file names are appended directly, giving for example
// ":/Img/res/colorsvg/icon-clear.svg".
const QString kIcons = QStringLiteral(":/Img/res/colorsvg/");

// The states exclude each other in snapshot(): Focused gives the field the keyboard focus, while
// Idle and Hovered both park the focus on the spare line edit.
enum Shot { Idle, Focused, Hovered };

// Blocks for about `ms` milliseconds while a local event loop delivers paints, timers and posted
// events, so that animations and deferred updates can advance before a picture is taken.
void settleFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Shows `field` alone in a window, puts it in the state and returns a
// picture of it: only one widget per window can hold the focus.
QLabel *snapshot(QWidget *field, const QSize &size, Shot shot)
{
    // The window lives on the stack and becomes the field's parent, so the field is destroyed on
    // return. Callers must finish configuring the field before the call and must not touch its
    // pointer afterwards.
    QWidget window;
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, Qt::white);
    window.setPalette(pal);
    // Reparenting hides a widget, so this has to come before window.show(), which then shows the
    // field together with its parent.
    field->setParent(&window);
    field->setFixedSize(size);
    field->move(0, 0);
    // Holds the focus below the picture whenever the field must not.
    auto *other = new QLineEdit(&window);
    // The spare edit stays inside the window: for a field 90 high it covers y 100 to 120 of a
    // window 130 high. It lies outside the field's rectangle and so stays out of the picture.
    other->setGeometry(0, size.height() + 10, 40, 20);
    window.resize(size.width(), size.height() + 40);
    window.show();
    // A widget gets the real focus just while its window is active. The wait after this lets
    // showing and activation be processed before the focus is moved.
    QApplication::setActiveWindow(&window);
    settleFor(30);
    if (shot == Focused) {
        field->setFocus();
    } else {
        other->setFocus();
    }
    if (shot == Hovered) {
        // No real pointer takes part, so the attribute that underMouse() reads is set by hand
        // before the events go out. A handler that asks for it during Enter or HoverMove then
        // already sees the hovered state.
        field->setAttribute(Qt::WA_UnderMouse, true);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(field, &enter);
        const QPointF c = QRectF(field->rect()).center();
        QHoverEvent move(QEvent::HoverMove, c, c);
        QApplication::sendEvent(field, &move);
    }
    // Gives the repaints and any fade started by the focus or hover change time to run before the
    // grab.
    settleFor(30);
    // The label holds a finished pixmap and has no parent yet; GalleryPage::add() adopts it.
    auto *label = new QLabel;
    label->setPixmap(field->grab());
    return label;
}

// Builds an edit without a parent; snapshot() later takes it over and destroys it. Passing text as
// well as a placeholder gives a filled edit, leaving it out gives an empty one.
QTextEditKx *textEdit(const QString &placeholder, const QString &text = QString())
{
    auto *e = new QTextEditKx;
    e->setPlaceholderText(placeholder);
    e->setPlainText(text);
    e->setMinimumLineCount(2);
    return e;
}

QComboBoxKx *combo()
{
    auto *c = new QComboBoxKx;
    c->addItems({QStringLiteral("大图标"), QStringLiteral("中等图标"), QStringLiteral("列表")});
    return c;
}

QLineEditKx *lineEdit(const QString &placeholder, const QString &text = QString())
{
    auto *e = new QLineEditKx;
    e->setPlaceholderText(placeholder);
    e->setText(text);
    return e;
}

} // namespace

// Each cell follows the same path: build a field, configure it, let snapshot() turn it into a
// label, add the label. The sections therefore contain still pictures, and nothing on the page
// needs a later() step.
void chromePage(const QString &dir)
{
    const QSize textSize(240, 90);
    const QSize fieldSize(200, 38);
    GalleryPage page(QStringLiteral("输入框边框的状态"));

    page.section(QStringLiteral("多行输入 QTextEditKx"));
    page.add(0, 0, snapshot(textEdit(QStringLiteral("请输入内容")), textSize, Focused),
             QStringLiteral("焦点 · 光晕"));
    page.add(0, 1, snapshot(textEdit(QStringLiteral("请输入内容")), textSize, Hovered), QStringLiteral("悬停"));
    auto *off = textEdit(QString(), QStringLiteral("不可编辑的文字"));
    // Disabling comes before snapshot() because the field no longer exists once that returns.
    off->setEnabled(false);
    page.add(0, 2, snapshot(off, textSize, Idle), QStringLiteral("禁用"));
    auto *icons = textEdit(QString(), QStringLiteral("带图标的多行输入"));
    icons->setLeadingIcon(
        QIcon(tintedSvgPixmapSquare(kIcons + QStringLiteral("icon-search.svg"), QColor(92, 97, 120), 18, 2)));
    icons->setTrailingSvgIcon(kIcons + QStringLiteral("icon-clear.svg"), QColor(139, 144, 160));
    page.add(1, 0, snapshot(icons, textSize, Idle), QStringLiteral("前置图标 · 后置按钮"));
    auto *wide = textEdit(QStringLiteral("请输入内容"));
    wide->setGlowSpread(6);
    wide->setCornerRadius(12);
    page.add(1, 1, snapshot(wide, textSize, Focused), QStringLiteral("光晕 6 · 圆角 12"));
    auto *warnFocus = textEdit(QStringLiteral("请输入内容"), QStringLiteral("已有内容"));
    warnFocus->setWarning(true, QStringLiteral("内容不合规"));
    page.add(1, 2, snapshot(warnFocus, textSize, Focused), QStringLiteral("警告 · 焦点"));

    page.section(QStringLiteral("下拉框 QComboBoxKx 与输入框 QLineEditKx"));
    page.add(0, 0, snapshot(combo(), fieldSize, Focused), QStringLiteral("下拉框 · 焦点"));
    auto *noGlow = combo();
    noGlow->setGlowEnabled(false);
    page.add(0, 1, snapshot(noGlow, fieldSize, Focused), QStringLiteral("下拉框 · 焦点 · 无光晕"));
    auto *tinted = lineEdit(QStringLiteral("半透明边框"));
    // Alpha 90 of 255 is about 35 percent, so what lies beneath the border line shows through it.
    tinted->setBorderColor(QColor(74, 108, 247, 90));
    page.add(0, 2, snapshot(tinted, fieldSize, Hovered), QStringLiteral("输入框 · 悬停 · 半透明边框"));
    auto *warnFocused = lineEdit(QStringLiteral("请输入手机号"));
    warnFocused->setWarning(true, QStringLiteral("手机号不能为空"));
    page.add(1, 0, snapshot(warnFocused, fieldSize, Focused), QStringLiteral("输入框 · 警告 · 焦点"));
    auto *offIcon = lineEdit(QString(), QStringLiteral("D:/NorvoData"));
    offIcon->setLeadingSvgIcon(kIcons + QStringLiteral("icon-folder.svg"), QColor(74, 108, 247));
    offIcon->setEnabled(false);
    page.add(1, 1, snapshot(offIcon, fieldSize, Idle), QStringLiteral("输入框 · 禁用 · 前置图标"));

    // The search program's fields, built and pictured under its options.
    setWidgetOptions(searchProgramWidgetOptions());
    page.section(QStringLiteral("搜索程序的输入框"));
    auto *box = lineEdit(QStringLiteral("搜索文件名"));
    // The field height equals the 48 of the size given to snapshot(), so the fixed size and the
    // field's own height agree.
    box->setFieldHeight(48);
    box->setLeadingSvgIcon(kIcons + QStringLiteral("icon-search.svg"));
    page.add(0, 0, snapshot(box, QSize(260, 48), Focused), QStringLiteral("搜索框 48 · 焦点"));
    auto *tintedSearch = lineEdit(QStringLiteral("半透明边框"));
    tintedSearch->setBorderColor(QColor(74, 108, 247, 90));
    page.add(0, 1, snapshot(tintedSearch, fieldSize, Hovered), QStringLiteral("悬停 · 固定的悬停边框"));
    auto *clear = lineEdit(QStringLiteral("输入关键字"), QStringLiteral("季度报告"));
    clear->setTrailingSvgIcon(kIcons + QStringLiteral("icon-clear.svg"), QColor(139, 144, 160));
    page.add(0, 2, snapshot(clear, fieldSize, Idle), QStringLiteral("后置清除按钮"));
    auto *warned = lineEdit(QStringLiteral("请输入路径"));
    warned->setWarning(true, QStringLiteral("路径不存在"));
    page.add(1, 0, snapshot(warned, fieldSize, Idle), QStringLiteral("警告"));
    // Puts default options back once the last search field is pictured, so that widgets built
    // afterwards do not inherit them. The cells already added are pixmaps and do not change.
    setWidgetOptions(WidgetOptions());

    page.save(dir + QStringLiteral("/chrome.png"));
}
