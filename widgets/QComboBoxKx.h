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
    NORVO_FIELD_CHROME_PROPERTIES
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
