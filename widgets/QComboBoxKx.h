#pragma once

// The painted combo box: a rounded frame with hover and focus colours and a
// focus tint, optional leading and trailing icons (the trailing one is a
// button that reports trailingIconClicked), a painted chevron, and its own
// drop-down window with a soft shadow.

#include "widgets/FieldChromeProperties.h"

#include <QComboBox>
#include <QIcon>

class ComboBoxKxPopup;
class QToolButton;

class QComboBoxKx : public FieldChromeProperties<QComboBox>
{
    Q_OBJECT
    Q_PROPERTY(int glowSpread READ glowSpread WRITE setGlowSpread)
    Q_PROPERTY(bool glowEnabled READ glowEnabled WRITE setGlowEnabled)
    Q_PROPERTY(QColor glowColor READ glowColor WRITE setGlowColor)
    Q_PROPERTY(int cornerRadius READ cornerRadius WRITE setCornerRadius)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(QColor focusBorderColor READ focusBorderColor WRITE setFocusBorderColor)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(QColor hoverBackgroundColor READ hoverBackgroundColor WRITE setHoverBackgroundColor)
    Q_PROPERTY(QIcon leadingIcon READ leadingIcon WRITE setLeadingIcon)
    Q_PROPERTY(QIcon trailingIcon READ trailingIcon WRITE setTrailingIcon)
    Q_PROPERTY(int leadingIconSize READ leadingIconSize WRITE setLeadingIconSize)
    Q_PROPERTY(int trailingIconSize READ trailingIconSize WRITE setTrailingIconSize)
    Q_PROPERTY(double leadingIconOpacity READ leadingIconOpacity WRITE setLeadingIconOpacity)
    Q_PROPERTY(bool trailingIconAutoHide READ trailingIconAutoHide WRITE setTrailingIconAutoHide)
    Q_PROPERTY(bool showDropdownIndicator READ showDropdownIndicator WRITE setShowDropdownIndicator)

public:
    explicit QComboBoxKx(QWidget *parent = nullptr);
    ~QComboBoxKx() override;

    bool showDropdownIndicator() const { return m_showDropdownIndicator; }
    void setShowDropdownIndicator(bool on);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color);

    QToolButton *trailingButton() const { return m_chrome.trailingButton(); }
    ComboBoxKxPopup *dropdown() const { return m_popup; }
    bool isPopupVisible() const;
    // The left and right text paddings the style sheet gives.
    int leftPadding() const;
    int rightPadding() const;
    QRect trailingRect() const;

    void showPopup() override;
    void hidePopup() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void trailingIconClicked();

protected:
    void chromeRelayout() override { restyle(); }
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private slots:
    void onCurrentTextChanged(const QString &text);
    void onDropdownClosed();

private:
    friend class ComboBoxKxPopup;
    void applyStyleSheet();
    void updateTrailingButton();
    void restyle();

    ComboBoxKxPopup *m_popup = nullptr;
    bool m_showDropdownIndicator = true;
    QColor m_textColor = QColor(92, 97, 120);
    QColor m_chevronColor = QColor(139, 144, 160);
};
