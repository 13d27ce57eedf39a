#pragma once

// The account card at the top of the navigation bar: a circular avatar, a
// name line, an optional second line, a "登录" button for guests and a
// chevron for a logged-in user. Three states (guest, loading, logged in); a
// ring turns round the avatar while a login or a profile sync runs. It holds
// no account logic: its owner feeds it through the setters and hears
// loginClicked (guests) and cardClicked (logged in). White text and
// translucent white shapes, drawn over the owner's blue background.

#include <QPixmap>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;

class QUserWidgetKx : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(CardState cardState READ cardState WRITE setCardState NOTIFY cardStateChanged)
    Q_PROPERTY(LoadingKind loadingKind READ loadingKind WRITE setLoadingKind NOTIFY loadingKindChanged)
    Q_PROPERTY(bool showCachedIdentity READ showCachedIdentity WRITE setShowCachedIdentity NOTIFY
                   showCachedIdentityChanged)

public:
    enum CardState { StateGuest = 0, StateLoading = 1, StateLoggedIn = 2 };
    Q_ENUM(CardState)
    enum LoadingKind { LoadingNone = 0, LoadingAuto = 1, LoadingManual = 2, LoadingSync = 3 };
    Q_ENUM(LoadingKind)

    class AvatarWidget;

    explicit QUserWidgetKx(QWidget *parent = nullptr);

    CardState cardState() const { return m_cardState; }
    void setCardState(CardState state);
    LoadingKind loadingKind() const { return m_loadingKind; }
    void setLoadingKind(LoadingKind kind);
    bool showCachedIdentity() const { return m_showCachedIdentity; }
    void setShowCachedIdentity(bool show);

    QString displayName() const { return m_displayName; }
    void setDisplayName(const QString &name);
    QString accountText() const { return m_accountText; }
    void setAccountText(const QString &text);
    void setAvatar(const QPixmap &avatar);
    void clearAvatar();
    void refreshContent();

    // The account text as the card shows it: digits only, "138****5678"
    // from 11 or more digits, "138****78" from 7 to 10, else the text trimmed.
    static QString maskAccount(const QString &text);

    // For tests and the owner's layout.
    double ringAngle() const { return m_angle; }
    bool isRingTurning() const;
    QLabel *nameLabel() const { return m_nameLabel; }
    QLabel *secondLineLabel() const { return m_secondLine; }
    QPushButton *loginButton() const { return m_loginButton; }
    QLabel *chevronLabel() const { return m_chevron; }
    AvatarWidget *avatarWidget() const { return m_avatarWidget; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void cardStateChanged(QUserWidgetKx::CardState state);
    void loadingKindChanged(QUserWidgetKx::LoadingKind kind);
    void showCachedIdentityChanged(bool show);
    void cardClicked();
    void loginClicked();

public slots:
    void onLoadingTick();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int baseHeight() const;
    void updateSecondLineWidth();
    void applyCursor();
    QString identityText() const;

    CardState m_cardState = StateGuest;
    LoadingKind m_loadingKind = LoadingNone;
    bool m_showCachedIdentity = true;
    bool m_hovered = false;
    bool m_pressed = false;
    QString m_displayName;
    QString m_accountText;
    QPixmap m_avatar;
    QString m_loginText;
    QString m_userIconPath = QStringLiteral(":/Img/res/colorsvg/icon-user.svg");
    QString m_chevronIconPath = QStringLiteral(":/Img/res/colorsvg/icon-chevron-right.svg");
    QString m_ringIconPath = QStringLiteral(":/Img/res/colorsvg/icon-user-loading-ring.svg");
    AvatarWidget *m_avatarWidget = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLabel *m_secondLine = nullptr;
    QPushButton *m_loginButton = nullptr;
    QLabel *m_chevron = nullptr;
    QTimer *m_loadingTimer = nullptr;
    double m_angle = 0;
};

// The card's circular avatar, 44 x 44: mode 0 guest, 1 icon, 2 initial
// letter, 3 picture; the ring is drawn rotated by `angle` while loading.
class QUserWidgetKx::AvatarWidget : public QWidget
{
public:
    explicit AvatarWidget(QWidget *parent = nullptr);

    int mode = 1;
    bool loading = false;
    double angle = 0;
    QPixmap ring;
    QPixmap icon;
    QString initial;
    QPixmap picture;
    bool guest = false;

    // Keeps the first character of the text.
    void setInitialFrom(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
};
