#pragma once

#include "widgets/FieldChromeProperties.h"

#include <QColor>
#include <QIcon>
#include <QTextEdit>

class QToolButton;
class QTextEditKxChromeOverlay;

// The multi-line field of the Kx look: a QTextEdit with a rounded painted
// frame (drawn by a transparent overlay child), optional leading icon and
// trailing icon button, and the validation warning of the line edits (red
// border, the message shown in place of the document while it is set).
//
// With chromeEnabled off it is a bare transparent text area (to-do items).
// The minimum height is counted in text lines: with chrome
// max(lines * lineHeight + 26, 38), without chrome 0. The frame is inset by
// the glow spread so that the focus glow is drawn inside the widget.
class QTextEditKx : public FieldChromeProperties<QTextEdit>
{
    Q_OBJECT
    NORVO_FIELD_CHROME_PROPERTIES
    Q_PROPERTY(int minimumLineCount READ minimumLineCount WRITE setMinimumLineCount)
    Q_PROPERTY(bool chromeEnabled READ chromeEnabled WRITE setChromeEnabled)
    Q_PROPERTY(bool warning READ warning WRITE setWarningFlag NOTIFY warningChanged)
    Q_PROPERTY(QString warningText READ warningText WRITE setWarningText NOTIFY warningTextChanged)
public:
    explicit QTextEditKx(QWidget *parent = nullptr);

    int minimumLineCount() const { return m_minimumLineCount; }
    void setMinimumLineCount(int lines);
    bool chromeEnabled() const { return m_chromeEnabled; }
    void setChromeEnabled(bool on);
    bool warning() const { return m_chrome.warning(); }
    QString warningText() const { return m_chrome.warningText(); }
    void setWarningText(const QString &text);
    void setWarning(bool on, const QString &text = QString());
    void clearWarning();

    // SVG icons (resource path, file path or SVG text), tinted; an invalid
    // colour means the palette's placeholder colour.
    void setLeadingSvgIcon(const QString &source, const QColor &color = QColor());
    void setTrailingSvgIcon(const QString &source, const QColor &color = QColor());

    QToolButton *trailingButton() const { return m_chrome.trailingButton(); }
    QWidget *chromeOverlay() const;
    // The height the chrome asks for at the current font and line count.
    int preferredHeight() const;
    // The frame rectangle: the edit's rectangle inset by the glow spread
    // while the glow is enabled.
    QRectF frameRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void trailingIconClicked();
    void warningChanged(bool warning);
    void warningTextChanged(const QString &text);

protected:
    void chromeRelayout() override { refresh(); }
    void chromeRepaint() override { repaintChrome(); }
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void onDocumentContentsChanged();

private:
    friend class QTextEditKxChromeOverlay;

    void setWarningFlag(bool on) { setWarning(on, QString()); }
    void warningUpdated();
    void repaintChrome();
    void refresh();
    void updateTrailingButton();
    void updateMinimumHeight();
    void updateViewportMargins();
    void layoutTrailingButton();
    void layoutChromeOverlay();
    void applyWarningSheet();
    void paintChromeBackground();
    void paintOverlay(QPainter *painter) const;
    bool isEmpty() const;

    int m_minimumLineCount = 3;
    bool m_chromeEnabled = true;
    QTextEditKxChromeOverlay *m_overlay = nullptr;
};
