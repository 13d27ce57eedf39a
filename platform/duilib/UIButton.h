#pragma once

// CButtonUI: a label that can be pressed. It paints the picture and colours
// of its state (normal, hot, pushed, focused, disabled) and sends "click"
// when a press is released over it, or when Space is pressed while it has
// the focus. Attributes: normalimage, hotimage, pushedimage, focusedimage,
// disabledimage, hotbkcolor, pushedbkcolor, disabledbkcolor, hottextcolor,
// pushedtextcolor, focusedtextcolor, hotbordercolor.

#include "UILabel.h"
#include "UIStateImages_p.h"

namespace DuiLib {

class CButtonUI : public CLabelUI
{
    Q_OBJECT
public:
    CButtonUI();

    QString GetClass() const override;
    void *GetInterface(const QString &name) override;

    // Sends "click" as a press would; false when the button is disabled.
    virtual bool Activate();

    bool IsHot() const { return m_press.hot; }
    bool IsPushed() const { return m_press.pushed; }

    void SetAttribute(const QString &name, const QString &value) override;
    void DoEvent(TEventUI &event) override;
    void PaintBkColor(QPainter &painter) override;
    void PaintStatusImage(QPainter &painter) override;
    void PaintBorder(QPainter &painter) override;

protected:
    bool TakesMousePress() const override { return true; }
    void keyPressEvent(QKeyEvent *event) override;
    QColor CurrentTextColor() const override;

    TPressState m_press;
    TStateImages m_images;
    QColor m_dwHotBkColor;
    QColor m_dwPushedBkColor;
    QColor m_dwDisabledBkColor;
    QColor m_dwHotTextColor;
    QColor m_dwPushedTextColor;
    QColor m_dwFocusedTextColor;
    QColor m_dwHotBorderColor;
};

} // namespace DuiLib
