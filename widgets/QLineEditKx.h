#pragma once

// The single-line text field of the Kx look: a frameless QLineEdit that
// paints its own rounded frame, background and state colours, an optional
// leading icon and trailing icon button, a focus glow, and a validation
// warning (red border, and a red message in place of the placeholder while
// the field is empty). The field is at most 38 px tall; its frame is inset
// by the glow spread so that the glow is drawn inside the widget.

#include "widgets/FieldChromeProperties.h"

#include <QIcon>
#include <QLineEdit>

class QToolButton;

class QLineEditKx : public FieldChromeProperties<QLineEdit>
{
    Q_OBJECT
    NORVO_FIELD_CHROME_PROPERTIES
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
    Q_PROPERTY(QColor placeholderTextColor READ placeholderTextColor WRITE setPlaceholderTextColor)
    Q_PROPERTY(bool warning READ warning WRITE setWarningFlag NOTIFY warningChanged)
    Q_PROPERTY(QString warningText READ warningText WRITE setWarningText NOTIFY warningTextChanged)

public:
    explicit QLineEditKx(QWidget *parent = nullptr);

    QColor textColor() const;
    void setTextColor(const QColor &c);
    QColor placeholderTextColor() const;
    void setPlaceholderTextColor(const QColor &c);
    bool warning() const { return m_chrome.warning(); }
    QString warningText() const { return m_chrome.warningText(); }
    void setWarningText(const QString &text);

    void setWarning(bool on, const QString &text = QString());
    void clearWarning();
    void setLeadingSvgIcon(const QString &source, const QColor &color = QColor());
    void setTrailingSvgIcon(const QString &source, const QColor &color = QColor());
    void setTextInsets(int left, int top, int right, int bottom);

    QToolButton *trailingButton() const { return m_chrome.trailingButton(); }
    // The search program's fields keep this height (38 unless set; its
    // search box uses 48). Without the search program's options it is unused.
    void setFieldHeight(int height);
    int configuredFieldHeight() const { return m_configuredHeight; }
    // The frame rectangle: the field's height up to 38 px, inset by the glow.
    QRectF frameRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void trailingIconClicked();
    void warningChanged(bool warning);
    void warningTextChanged(const QString &text);
    void enterPressed(const QString &sText);

protected:
    void chromeRelayout() override { relayout(); }
    void updateTextMargins();
    void updateTrailingButton();
    void layoutTrailingButton();
    void applyHeight();
    void renderLeadingIcon();
    void renderTrailingIcon();
    void hidePlaceholder();
    void restorePlaceholder();
    void applyTextColors();
    void relayout();
    void setWarningFlag(bool on) { setWarning(on, QString()); }
    // Whether the trailing button may show at all; relayout on a change.
    void setTrailingButtonAllowed(bool on);

    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

    bool m_trailingButtonEnabled = true;

private slots:
    void onTextChanged(const QString &text);

private:
    void warningUpdated();
    int fieldHeight() const;

    QColor m_textColor;
    QColor m_placeholderTextColor;
    int m_configuredHeight = 38;
    int m_insetLeft = 0, m_insetTop = 0, m_insetRight = 0, m_insetBottom = 0;
};
