/*
 * Shows the account card as one of three states and turns the setters' data into what its labels,
 * button and avatar show. The setters store a value and end in refreshContent, which derives the
 * whole display from the stored members, so they can be called in any order. refreshContent hands
 * the avatar its mode, flags and pictures as plain fields, and the avatar reads them at its next
 * paint. While the card is loading, a timer advances the ring's angle through onLoadingTick. The
 * mouse handlers report a click on the card only when a user is logged in; guests use the button.
 */
#include "QUserWidgetKx.h"

#include "widgets/DevicePixelRatio.h"
#include "widgets/SvgTint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const char kWhiteText[] = "color: #ffffff; background: transparent;";
const char kDimText[] = "color: rgba(255,255,255,0.55); background: transparent;";
// The circle leaves (44 - 38) / 2 = 3 pixels free on each side, room for the outline and for the
// ring that turns outside it.
const int kAvatarSide = 44;
const int kCircle = 38;

// Sizes are in pixels, not points, so the text keeps its proportion to the card's fixed pixel
// measures. The weight is on Qt 5's 0 to 99 scale, where 63 is DemiBold.
QFont pixelFont(int pixelSize, int weight)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

} // namespace

QUserWidgetKx::AvatarWidget::AvatarWidget(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(kAvatarSide, kAvatarSide);
    setAttribute(Qt::WA_TranslucentBackground);
}

void QUserWidgetKx::AvatarWidget::setInitialFrom(const QString &text)
{
    initial = text.left(1);
    update();
}

void QUserWidgetKx::AvatarWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF circle((width() - kCircle) / 2, (height() - kCircle) / 2, kCircle, kCircle);

    // Guest is tested before loading, so a widget with both flags set would be drawn as a guest.
    // The three pairs differ only in how strongly the white fill and outline show.
    int fillAlpha = 64;
    int lineAlpha = 102;
    if (guest) {
        fillAlpha = 38;
        lineAlpha = 64;
    } else if (loading) {
        fillAlpha = 31;
        lineAlpha = 51;
    }
    painter.setBrush(QColor(255, 255, 255, fillAlpha));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(circle);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 255, 255, lineAlpha), 2, Qt::SolidLine));
    painter.drawEllipse(circle);

    // The clip is set after the outline is drawn, so that it cuts only the content: a square
    // picture comes out round.
    QPainterPath clip;
    clip.addEllipse(circle);
    painter.setClipPath(clip);
    // A mode whose content is missing falls through to the icon: mode 3 with a null picture or
    // mode 2 with an empty initial looks like mode 1. Mode 0 has no branch of its own and also
    // takes the icon.
    if (mode == 3 && !picture.isNull()) {
        painter.drawPixmap(circle.toRect(), picture);
    } else if (mode == 2 && !initial.isEmpty()) {
        painter.setPen(Qt::white);
        painter.setFont(pixelFont(15, 63));
        painter.drawText(circle, Qt::AlignCenter, initial);
    } else if (!icon.isNull()) {
        // The icon is centred on the circle: with the centre at 22, it covers 12 to 32 in both
        // directions.
        const QPointF centre = circle.center();
        const QRect square(qRound(centre.x() - 10), qRound(centre.y() - 10), 20, 20);
        painter.setOpacity(loading ? 0.75 : guest ? 0.8 : 1.0);
        painter.drawPixmap(square, icon);
        painter.setOpacity(1.0);
    }
    // The ring fills the whole 44 pixel square, beyond the circle, and would be cut off if the
    // clip stayed on.
    painter.setClipping(false);

    if (loading && !ring.isNull()) {
        // Rotation works about the origin, so the origin is moved to the widget's centre, turned,
        // and moved back; without the two moves the ring would swing round the top left corner.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(angle);
        painter.translate(-width() / 2.0, -height() / 2.0);
        painter.drawPixmap(QRect(0, 0, kAvatarSide, kAvatarSide), ring);
    }
}

QUserWidgetKx::QUserWidgetKx(QWidget *parent)
    : QWidget(parent)
    , m_loginText(tr("登录"))
{
    setMinimumHeight(72);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);

    m_avatarWidget = new AvatarWidget(this);

    m_nameLabel = new QLabel(this);
    m_nameLabel->setFont(pixelFont(13, 63));
    m_nameLabel->setStyleSheet(QLatin1String(kWhiteText));
    // Without text interaction the labels leave mouse events to the card, so a press on the name
    // counts as a press on the card.
    m_nameLabel->setTextInteractionFlags(Qt::NoTextInteraction);

    m_secondLine = new QLabel(this);
    m_secondLine->setFont(pixelFont(10, QFont::Normal));
    m_secondLine->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.7); background: transparent;"));
    m_secondLine->setTextInteractionFlags(Qt::NoTextInteraction);
    m_secondLine->setWordWrap(true);
    m_secondLine->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_secondLine->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    m_loginButton = new QPushButton(m_loginText, this);
    m_loginButton->setCursor(Qt::PointingHandCursor);
    m_loginButton->setFocusPolicy(Qt::NoFocus);
    m_loginButton->setFixedHeight(28);
    m_loginButton->setStyleSheet(QStringLiteral(
        "QPushButton {color: #4a6cf7;background: #ffffff;border: none;border-radius: 14px;"
        "padding: 5px 12px;font-size: 12px;font-weight: 600;}QPushButton:hover { background: #f0f4ff; }"));
    connect(m_loginButton, &QPushButton::clicked, this, &QUserWidgetKx::loginClicked);

    m_chevron = new QLabel(this);
    m_chevron->setFixedSize(16, 16);
    m_chevron->setScaledContents(true);
    m_chevron->setStyleSheet(QStringLiteral("background: transparent;"));

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(4);
    texts->addWidget(m_nameLabel, 0, Qt::AlignLeft);
    texts->addWidget(m_secondLine, 0, Qt::AlignLeft);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 18, 12, 16);
    row->setSpacing(10);
    row->addWidget(m_avatarWidget, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    row->addWidget(m_loginButton, 0, Qt::AlignVCenter);
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);

    m_loadingTimer = new QTimer(this);
    m_loadingTimer->setInterval(16);
    connect(m_loadingTimer, &QTimer::timeout, this, &QUserWidgetKx::onLoadingTick);

    // The icons are rendered once, at the pixel ratio found here; refreshContent only chooses
    // among them.
    const double ratio = devicePixelRatioFor(this);
    m_avatarWidget->icon = tintedSvgPixmapSquare(m_userIconPath, Qt::white, 20, ratio);
    const QPixmap chevron = tintedSvgPixmapSquare(m_chevronIconPath, Qt::white, 16, ratio);
    if (!chevron.isNull())
        m_chevron->setPixmap(chevron);
    m_avatarWidget->ring = tintedSvgPixmapSquare(m_ringIconPath, Qt::white, kAvatarSide, ratio);

    // This must stay last: refreshContent uses the timer, the labels, the button and the layout,
    // all of which are created above.
    refreshContent();
}

void QUserWidgetKx::setCardState(CardState state)
{
    // Setting the same state again still redraws the content but emits no signal.
    if (state == m_cardState) {
        refreshContent();
        return;
    }
    m_cardState = state;
    // The kind has meaning only while loading. Once cleared, a later setCardState(StateLoading)
    // without a kind shows the automatic login text.
    if (state != StateLoading)
        m_loadingKind = LoadingNone;
    refreshContent();
    emit cardStateChanged(state);
}

void QUserWidgetKx::setLoadingKind(LoadingKind kind)
{
    if (kind == m_loadingKind) {
        refreshContent();
        return;
    }
    m_loadingKind = kind;
    // Setting a kind puts the card into the loading state by itself. The reverse does not hold:
    // LoadingNone leaves the state as it is, and the ring turns until setCardState names another
    // one.
    if (kind != LoadingNone)
        m_cardState = StateLoading;
    refreshContent();
    emit loadingKindChanged(kind);
    // Sent for each change to a real kind, even if the card was loading already, as when
    // LoadingManual gives way to LoadingSync.
    if (kind != LoadingNone)
        emit cardStateChanged(m_cardState);
}

void QUserWidgetKx::setShowCachedIdentity(bool show)
{
    if (show == m_showCachedIdentity)
        return;
    m_showCachedIdentity = show;
    refreshContent();
    emit showCachedIdentityChanged(show);
}

void QUserWidgetKx::setDisplayName(const QString &name)
{
    // The raw text is compared and stored; trimming happens on use, so a name of blanks only
    // counts as no name.
    if (name == m_displayName)
        return;
    m_displayName = name;
    refreshContent();
}

void QUserWidgetKx::setAccountText(const QString &text)
{
    if (text == m_accountText)
        return;
    m_accountText = text;
    refreshContent();
}

void QUserWidgetKx::setAvatar(const QPixmap &avatar)
{
    m_avatar = avatar;
    refreshContent();
}

void QUserWidgetKx::clearAvatar()
{
    m_avatar = QPixmap();
    refreshContent();
}

bool QUserWidgetKx::isRingTurning() const
{
    return m_loadingTimer->isActive();
}

QString QUserWidgetKx::maskAccount(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        // isDigit also accepts digits of other scripts, so the second test keeps only ASCII ones.
        // Separators drop out here: "138-1234" becomes "1381234", seven digits, and is shown as
        // "138****34".
        if (c.isDigit() && c.unicode() < 128)
            digits.append(c);
    }
    if (digits.size() >= 11)
        return digits.left(3) + QStringLiteral("****") + digits.right(4);
    if (digits.size() >= 7)
        return digits.left(3) + QStringLiteral("****") + digits.right(2);
    return text.trimmed();
}

QString QUserWidgetKx::identityText() const
{
    // The name wins over the account text. An empty result means that neither is known, and the
    // callers then choose their own placeholder.
    const QString name = m_displayName.trimmed();
    if (!name.isEmpty())
        return name;
    if (!m_accountText.trimmed().isEmpty())
        return maskAccount(m_accountText);
    return QString();
}

void QUserWidgetKx::onLoadingTick()
{
    // At 6.75 degrees every 16 ms a turn takes about 53 ticks, some 0.85 seconds. The step is
    // below 360, so one subtraction keeps the angle in range: 357.75 goes to 364.5 and then to
    // 4.5.
    m_angle += 6.75;
    if (m_angle >= 360)
        m_angle -= 360;
    m_avatarWidget->angle = m_angle;
    m_avatarWidget->update();
}

void QUserWidgetKx::refreshContent()
{
    // The timer is started only when idle, because start() on a running QTimer begins its interval
    // anew, and frequent setter calls would hold the ring back.
    if (m_cardState == StateLoading) {
        if (!m_loadingTimer->isActive())
            m_loadingTimer->start();
    } else {
        if (m_loadingTimer->isActive())
            m_loadingTimer->stop();
        m_angle = 0;
        m_avatarWidget->angle = 0;
        m_avatarWidget->update();
    }
    m_avatarWidget->guest = m_cardState == StateGuest;
    m_avatarWidget->loading = m_cardState == StateLoading;
    m_loginButton->setVisible(m_cardState == StateGuest);
    m_chevron->setVisible(m_cardState == StateLoggedIn);

    const QString identity = identityText();
    const QString name = m_displayName.trimmed();
    switch (m_cardState) {
    case StateGuest:
        m_nameLabel->setStyleSheet(QLatin1String(kWhiteText));
        m_nameLabel->setText(tr("未登录"));
        m_secondLine->hide();
        m_avatarWidget->mode = 0;
        m_avatarWidget->initial.clear();
        break;
    case StateLoading: {
        const QString loadingText = m_loadingKind == LoadingSync     ? tr("正在同步账号信息…")
                                    : m_loadingKind == LoadingManual ? tr("正在登录…")
                                                                     : tr("正在自动登录…");
        // With a cached identity the first line keeps it, dimmed, and the progress text moves to
        // the second line; otherwise the progress text takes the first line.
        if (m_showCachedIdentity && !identity.isEmpty()) {
            m_nameLabel->setStyleSheet(QLatin1String(kDimText));
            m_nameLabel->setText(identity);
            m_secondLine->setText(loadingText);
        } else {
            m_nameLabel->setStyleSheet(QLatin1String(kWhiteText));
            m_nameLabel->setText(loadingText);
            m_secondLine->setText(tr("请稍候"));
        }
        m_secondLine->show();
        // The test is on the name, not on the identity, so a masked account never supplies the
        // initial. While loading the initial comes before the picture; in the logged-in state the
        // picture comes first.
        if (m_showCachedIdentity && !name.isEmpty()) {
            m_avatarWidget->mode = 2;
            m_avatarWidget->setInitialFrom(name);
        } else if (m_showCachedIdentity && !m_avatar.isNull()) {
            m_avatarWidget->mode = 3;
        } else {
            m_avatarWidget->mode = 1;
        }
        break;
    }
    case StateLoggedIn: {
        QFont font = pixelFont(13, 63);
        // This is the case in which identityText returns the masked account; only then are the
        // characters set slightly apart.
        if (name.isEmpty() && !m_accountText.trimmed().isEmpty())
            font.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
        else
            font.setLetterSpacing(QFont::PercentageSpacing, 100);
        m_nameLabel->setFont(font);
        m_nameLabel->setStyleSheet(QLatin1String(kWhiteText));
        m_nameLabel->setText(identity.isEmpty() ? tr("用户") : identity);
        m_secondLine->hide();
        if (!m_avatar.isNull()) {
            m_avatarWidget->mode = 3;
        } else if (!name.isEmpty()) {
            m_avatarWidget->mode = 2;
            m_avatarWidget->setInitialFrom(name);
        } else {
            m_avatarWidget->mode = 1;
        }
        break;
    }
    }
    if (m_avatarWidget->mode == 3)
        m_avatarWidget->picture = m_avatar;
    m_avatarWidget->update();

    // The second line's size is set once visibility is decided and before the layout is activated,
    // since the minimum height read below depends on the wrapped text.
    applyCursor();
    updateSecondLineWidth();
    if (QLayout *l = layout()) {
        l->activate();
        const int minimum = qMax(baseHeight(), l->minimumSize().height());
        setMinimumHeight(minimum);
        // The card takes exactly the height its content needs, growing or shrinking. The resize
        // leads to resizeEvent, which adjusts the second line but does not call refreshContent, so
        // there is no endless loop.
        if (height() != minimum)
            resize(width(), minimum);
    }
    update();
}

int QUserWidgetKx::baseHeight() const
{
    return m_cardState == StateGuest ? 105 : 72;
}

void QUserWidgetKx::updateSecondLineWidth()
{
    // isHidden tells whether the label itself was hidden, even before the card is on screen, when
    // isVisible would be false for every child. The same holds for the button and the chevron
    // below.
    if (m_secondLine->isHidden()) {
        m_secondLine->setMinimumHeight(0);
        m_secondLine->setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    const QLayout *l = layout();
    const QMargins margins = l ? l->contentsMargins() : QMargins();
    const int spacing = l ? l->spacing() : 0;
    // A wrapping label needs a known width to work out its height. For a loading card 240 wide,
    // with button and chevron hidden, this gives 240 - 44 - 14 - 12 - 10 = 160.
    int width = this->width() - kAvatarSide - margins.left() - margins.right() - spacing;
    if (!m_loginButton->isHidden())
        width -= m_loginButton->sizeHint().width() + spacing;
    else if (!m_chevron->isHidden())
        width -= m_chevron->width() + spacing;
    // Keeps the width at 48 or more, so a narrow or not yet sized card never yields a negative
    // width.
    if (width < 49)
        width = 48;
    m_secondLine->setFixedWidth(width);
    m_secondLine->setMinimumHeight(
        qMax(m_secondLine->fontMetrics().lineSpacing(), m_secondLine->heightForWidth(width)));
}

void QUserWidgetKx::applyCursor()
{
    setCursor(m_cardState == StateLoggedIn ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QSize QUserWidgetKx::sizeHint() const
{
    const int layoutHeight = layout() ? layout()->sizeHint().height() : 72;
    return QSize(200, qMax(baseHeight(), layoutHeight));
}

QSize QUserWidgetKx::minimumSizeHint() const
{
    const int layoutHeight = layout() ? layout()->minimumSize().height() : 72;
    return QSize(180, qMax(baseHeight(), layoutHeight));
}

void QUserWidgetKx::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_cardState == StateLoggedIn)
        m_pressed = true;
    QWidget::mousePressEvent(event);
}

void QUserWidgetKx::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs both press and release of the left button in the logged-in state, with the
    // release inside the card. It is worked out before m_pressed is cleared and emitted last, so a
    // slot may change the card's state freely.
    const bool click = event->button() == Qt::LeftButton && m_cardState == StateLoggedIn && m_pressed
                       && rect().contains(event->pos());
    m_pressed = false;
    QWidget::mouseReleaseEvent(event);
    if (click)
        emit cardClicked();
}

void QUserWidgetKx::enterEvent(QEvent *event)
{
    m_hovered = true;
    update();
    applyCursor();
    QWidget::enterEvent(event);
}

void QUserWidgetKx::leaveEvent(QEvent *event)
{
    m_hovered = false;
    // Forgets a press when the pointer leaves, so a later release does not count as a click.
    m_pressed = false;
    update();
    applyCursor();
    QWidget::leaveEvent(event);
}

void QUserWidgetKx::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    if (m_cardState == StateLoggedIn && m_hovered)
        painter.fillRect(rect(), QColor(255, 255, 255, 20));
    // The separator lies on the last pixel row, height() - 1; one row further down would fall
    // outside the widget.
    painter.setPen(QColor(255, 255, 255, 31));
    painter.drawLine(0, height() - 1, width(), height() - 1);
}

void QUserWidgetKx::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width can wrap the second line differently, so its width and minimum height are worked
    // out again.
    updateSecondLineWidth();
}
