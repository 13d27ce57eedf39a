#pragma once

// CLabelUI: a control with one text in one of the skin's fonts. By default
// the text sits on one line, vertically centred, at the left.
// Attributes: font, textcolor, disabledtextcolor, align ("left", "center",
// "right"), valign ("top", "vcenter", "bottom"), textpadding, endellipsis,
// wordbreak.

#include "UIControl.h"

namespace DuiLib {

class CLabelUI : public CControlUI
{
    Q_OBJECT
public:
    CLabelUI();

    QString GetClass() const override;
    void *GetInterface(const QString &name) override;

    int GetFont() const { return m_iFont; }
    void SetFont(int font);
    quint32 GetTextStyle() const { return m_uTextStyle; }
    void SetTextStyle(quint32 style);
    QColor GetTextColor() const;
    void SetTextColor(const QColor &color);
    void SetDisabledTextColor(const QColor &color);
    QMargins GetTextPadding() const { return m_rcTextPadding; }
    void SetTextPadding(const QMargins &padding);

    void SetAttribute(const QString &name, const QString &value) override;
    void PaintText(QPainter &painter) override;

protected:
    // The colour the text is drawn in now (disabled, hot, pushed...).
    virtual QColor CurrentTextColor() const;
    QRect TextRect() const;

    int m_iFont = -1;
    quint32 m_uTextStyle;
    QColor m_dwTextColor;
    QColor m_dwDisabledTextColor;
    QMargins m_rcTextPadding;
};

} // namespace DuiLib
