/*
 * Sizes, places and paints the popup windows. The static show calls pick a shared window, store
 * the caller's margins on it and go through popup(), which records the text and kind, resets flags
 * and timer, fixes the size from measureText(), then moves and shows the window. Painting happens
 * later, from that stored state, so the fields must be set before the window is shown. Plain text
 * is drawn by paintEvent(), styled text by the child label over the painted background. Measuring
 * and drawing have to agree on fonts, margins and wrapping, or text gets cut off.
 */
#include "QTooltipsEx.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QScreen>
#include <QTextDocument>
#include <QVBoxLayout>
#include <qdrawutil.h>

#include "widgets/TranslucentWindow.h"

#include <algorithm>

namespace {

// Counted on both sides, so it adds 28 px to the toast's width and height; measureText(), popup()
// and paintEvent() must all allow for it.
constexpr int kToastShadow = 14; // shadow band around the dark toast's body
const QMargins kToastMargins(18, 11, 18, 11);
const QMargins kDimMargins(12, 4, 12, 4);

// Returns a reference to the pointer so that instance() can fill it in; it is null until a window
// is first requested.
QTooltipsEx *&lightWindow()
{
    static QTooltipsEx *window = nullptr;
    return window;
}

QTooltipsEx *&darkWindow()
{
    static QTooltipsEx *window = nullptr;
    return window;
}

// Shared by measureText() and paintEvent(), so a plain toast is drawn in the font it was measured
// with.
QFont toastFont()
{
    QFont f = QApplication::font();
    f.setPixelSize(13);
    f.setWeight(57);
    return f;
}

// A null rectangle means there is no primary screen; popup() then skips its edge checks.
QRect primaryScreenGeometry()
{
    if (QScreen *screen = QGuiApplication::primaryScreen())
        return screen->geometry();
    return QRect();
}

} // namespace

QTooltipsEx::QTooltipsEx(QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
    , m_layout(new QVBoxLayout(this))
{
    // Only a starting height: popup() replaces it with a fixed size for each text.
    setFixedHeight(24);
    applyKindFlags(0);
    setAutoFillBackground(true);
    // Auto-fill would paint the palette's window colour behind the translucent
    // shadow corners; a transparent brush keeps them see-through.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::transparent);
    setPalette(pal);

    m_timer.setSingleShot(true);
    m_timer.setInterval(2000);
    connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);

    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_label->hide();
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(m_textMargins);
    m_layout->addWidget(m_label);
}

// Runs again for each popup because the light window switches between bubble and dim box. Changing
// window flags hides a visible widget, so popup() must call show() afterwards.
void QTooltipsEx::applyKindFlags(int kind)
{
    if (kind == 2) {
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                       | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
    } else {
        setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
    // The panel of each kind: the toast's body inside its shadow band, the
    // dim box edge to edge, the bubble inside its 6 px frame shadow.
    if (kind == 2)
        TranslucentWindow::attach(
            this,
            TranslucentWindow::roundedPanel(QMargins(kToastShadow, kToastShadow, kToastShadow, kToastShadow), 10),
            QColor(26, 30, 46));
    else if (kind == 1)
        TranslucentWindow::attach(this, TranslucentWindow::roundedPanel(QMargins(), 2), Qt::black);
    else
        TranslucentWindow::attach(this, TranslucentWindow::roundedPanel(QMargins(6, 6, 6, 6), 4),
                                  QColor(232, 234, 239));
    // Showing the popup must not take activation from the window the user is working in.
    setAttribute(Qt::WA_ShowWithoutActivating, true);
}

QTooltipsEx *QTooltipsEx::instance(int kind)
{
    // The reference makes the assignment below land in the static pointer, so the next call finds
    // the same window.
    QTooltipsEx *&window = kind == 2 ? darkWindow() : lightWindow();
    if (!window) {
        window = new QTooltipsEx(nullptr);
        window->m_kind = kind == 2 ? 2 : 0;
        window->applyKindFlags(window->m_kind);
    }
    return window;
}

void QTooltipsEx::showText(const QString &text, const QPoint &globalPos, const QMargins &margins, int durationMs,
                           int kind)
{
    QTooltipsEx *window = instance(kind);
    // Overwritten on each call, so a caller that passes no margins also clears those left by the
    // previous one.
    window->m_customMargins = margins;
    window->popupText(text, durationMs, kind, globalPos);
}

void QTooltipsEx::showStyledText(const QString &text, const QPoint &globalPos, const QMargins &margins,
                                 int durationMs, int kind)
{
    QTooltipsEx *window = instance(kind);
    window->m_customMargins = margins;
    window->popupStyledText(text, durationMs, kind, globalPos);
}

void QTooltipsEx::hideText()
{
    // Reads the pointer directly instead of calling instance(), so hiding never creates a window.
    if (QTooltipsEx *window = lightWindow()) {
        window->m_timer.stop();
        window->hide();
    }
}

// All-zero margins count as not given, which makes the kind's defaults apply.
bool QTooltipsEx::hasAny(const QMargins &m)
{
    return m.left() != 0 || m.top() != 0 || m.right() != 0 || m.bottom() != 0;
}

QSize QTooltipsEx::measureText(int kind, const QString &text, const QMargins &margins)
{
    QTooltipsEx *window = instance(std::max(kind, 0));
    QMargins m = kind <= 0 ? window->m_textMargins : kind == 2 ? kToastMargins : kDimMargins;
    if (hasAny(margins))
        m = margins;

    const QFont font = kind == 2 ? toastFont() : QApplication::font();
    int textWidth = 0;
    int textHeight = 0;
    // No text width is set on the document, so the 500 px limit of the plain branch does not apply
    // here.
    if (Qt::mightBeRichText(text)) {
        QTextDocument doc;
        doc.setDefaultFont(font);
        doc.setHtml(text);
        textWidth = int(doc.size().width() - 6);
        textHeight = int(doc.size().height());
    } else {
        QString plain = text;
        plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        const QStringList lines = plain.split(QLatin1Char('\n'));
        const QFontMetrics fm(font);
        int widest = 0;
        for (const QString &line : lines)
            widest = std::max(widest, fm.horizontalAdvance(line));
        if (lines.isEmpty() || widest <= 0)
            widest = fm.averageCharWidth();
        // A widest line of 320 gives 322; one of 700 is held at 500 and wraps, which the bounding
        // rectangle below turns into extra height.
        textWidth = std::clamp(widest + 2, 1, 500);
        const QRect bounds =
            fm.boundingRect(QRect(0, 0, textWidth, 10000),
                            Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextWrapAnywhere, plain);
        // Empty text still gets the height of one line.
        textHeight = std::max(fm.height(), bounds.height());
    }
    QSize size(m.left() + m.right() + textWidth, m.top() + m.bottom() + textHeight);
    if (kind == 2)
        size += QSize(2 * kToastShadow, 2 * kToastShadow);
    return size;
}

void QTooltipsEx::popupText(const QString &text, int durationMs, int kind, const QPoint &pos)
{
    popup(text, durationMs, kind, pos, false);
}

void QTooltipsEx::popupStyledText(const QString &text, int durationMs, int kind, const QPoint &pos)
{
    popup(text, durationMs, kind, pos, true);
}

void QTooltipsEx::popup(const QString &text, int durationMs, int kind, const QPoint &pos, bool styled)
{
    m_styled = styled;
    m_text = text;
    m_kind = kind;
    applyKindFlags(kind);

    // Stops the previous popup's countdown, which could otherwise hide this one early. With a
    // duration of 0 or less no new one starts.
    m_timer.stop();
    if (durationMs > 0) {
        m_timer.setInterval(durationMs);
        m_timer.start();
    }

    // Same choice as in measureText(), repeated because the label layout below needs the margins
    // too.
    QMargins margins = kind <= 0 ? m_textMargins : kind == 2 ? kToastMargins : kDimMargins;
    if (hasAny(m_customMargins))
        margins = m_customMargins;
    const QSize size = measureText(kind, text, margins);
    setFixedSize(size);
    if (styled) {
        const int shadow = kind == 2 ? 2 * kToastShadow : 0;
        // Takes back what measureText() added, leaving the text width: 166 - 36 - 28 = 102 for the
        // toast above.
        m_label->setFixedWidth(std::max(0, size.width() - margins.left() - margins.right() - shadow));
        const int extra = kind == 2 ? kToastShadow : 0;
        // The layout covers the whole window, so a toast's margins grow by the shadow: 18 + 14 =
        // 32 at the sides, 11 + 14 = 25 above and below.
        m_layout->setContentsMargins(margins + QMargins(extra, extra, extra, extra));
        m_label->setText(text);
        if (kind == 0) {
            m_label->setStyleSheet(QStringLiteral("color:#2C3039;font-size:12px;"));
            m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        } else if (kind == 2) {
            m_label->setStyleSheet(QStringLiteral("color:#FFFFFF;font-size:13px;font-weight:500;"));
            m_label->setAlignment(Qt::AlignCenter);
        } else {
            m_label->setStyleSheet(QStringLiteral("color:#FFFFFF;font-size:12px;"));
            m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        }
        m_label->show();
    } else {
        // A label left over from a styled popup would otherwise draw on top of the text from
        // paintEvent().
        m_label->clear();
        m_label->hide();
    }

    QPoint target = pos;
    if (kind != 2) {
        const QRect screen = primaryScreenGeometry();
        // Moving 6 px left cancels the bubble's shadow inset, so its body starts at the given x.
        // Toasts keep the caller's position unchanged.
        target = QPoint(pos.x() - 6, pos.y() + 6);
        // Relies on the size fixed above. On a screen ending at 1919, a 200 px window asked for at
        // 1800 moves to 1719.
        if (!screen.isNull() && pos.x() + width() - 6 > screen.right())
            target.setX(screen.right() - width());
        if (!styled && !screen.isNull()) {
            // Applied after the right-edge check, so a window wider than the screen keeps its left
            // side visible.
            target.setX(std::max(target.x(), screen.left()));
            target.setY(std::max(target.y(), screen.top()));
        }
    }
    hide();
    move(target);
    show();
    raise();
    if (!styled)
        update();
}

void QTooltipsEx::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    const QRect all = rect();
    if (m_kind == 2) {
        const QRectF inner = QRectF(all).adjusted(kToastShadow, kToastShadow, -kToastShadow, -kToastShadow);
        p.setPen(Qt::NoPen);
        // Four faint copies, each shifted down less than the one before, overlap into a soft
        // shadow; the body is drawn last, over them.
        const qreal offsets[] = {3.2, 2.4, 1.6, 0.8};
        const int alphas[] = {42, 34, 26, 18};
        for (int i = 0; i < 4; ++i) {
            p.setBrush(QColor(26, 30, 46, alphas[i]));
            p.drawRoundedRect(inner.translated(0, offsets[i]), 10, 10);
        }
        QPen pen(QColor(255, 255, 255, 28), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        p.setPen(pen);
        p.setBrush(QColor(26, 30, 46, 230));
        p.drawRoundedRect(inner, 10, 10);
        if (!m_styled) {
            // The inner rectangle already leaves out the shadow, so only the text margins come off
            // here.
            const QMargins m = hasAny(m_customMargins) ? m_customMargins : kToastMargins;
            p.setFont(toastFont());
            p.setPen(QColor(255, 255, 255, 245));
            p.drawText(inner.marginsRemoved(QMarginsF(m)), Qt::AlignCenter | Qt::TextWordWrap, m_text);
        }
        return;
    }
    if (m_kind == 1) {
        QPainterPath path;
        path.addRoundedRect(QRectF(all), 2, 2);
        p.fillPath(path, QColor(0, 0, 0, 0x99)); // "#99000000": black at 60 %
        if (!m_styled) {
            p.setFont(QApplication::font());
            p.setPen(QColor(0xFF, 0xFF, 0xFF));
            p.drawText(all.marginsRemoved(kDimMargins),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextWrapAnywhere, m_text);
        }
        return;
    }
    QPixmap frame;
    const QString framePath = QStringLiteral(":/Img/res/icon_bk_menu.png");
    // Loads the image only on a cache miss. If loading fails the frame is skipped, and a plain
    // bubble still gets its white body.
    if (!QPixmapCache::find(framePath, &frame) && frame.load(framePath))
        QPixmapCache::insert(framePath, frame);
    if (!frame.isNull())
        qDrawBorderPixmap(&p, all, QMargins(15, 15, 15, 15), frame);
    // For styled text the frame alone is the background, and the label supplies the text.
    if (m_kind == 0 && !m_styled) {
        QPainterPath body;
        body.addRoundedRect(QRectF(all.adjusted(6, 6, -6, -6)), 4, 4);
        p.fillPath(body, QColor(0xFF, 0xFF, 0xFF));
        p.setFont(QApplication::font());
        p.setPen(QColor(0x2C, 0x30, 0x39));
        p.drawText(all.marginsRemoved(m_textMargins),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextWrapAnywhere, m_text);
    }
}
