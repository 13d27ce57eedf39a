#pragma once

// CControlUI: the base of every control of a skin. A control is a Qt widget
// placed by its container from the skin's sizes (fixed width and height,
// padding, float position) and painted from its attributes: background
// colour and picture, border, status pictures and text.
//
// Sizes set through attributes are in 96-DPI pixels; the window's paint
// manager scales them. A control's parent widget is its container; the tree
// is owned the Qt way (a container deletes its children).

#include "UIDefines.h"

#include <QColor>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

namespace DuiLib {

class CContainerUI;
class CPaintManagerUI;

class CControlUI : public QWidget
{
    Q_OBJECT
public:
    CControlUI();
    ~CControlUI() override;

    virtual QString GetClass() const;
    // The control as the interface `name` ("Control", "Label", ...), or null.
    virtual void *GetInterface(const QString &name);

    QString GetName() const { return m_sName; }
    void SetName(const QString &name);
    virtual QString GetText() const { return m_sText; }
    virtual void SetText(const QString &text);
    QString GetToolTip() const { return m_sToolTip; }
    void SetToolTip(const QString &tip);
    QString GetUserData() const { return m_sUserData; }
    void SetUserData(const QString &data) { m_sUserData = data; }

    CPaintManagerUI *GetManager() const { return m_pManager; }
    CControlUI *GetParentControl() const;
    // Gives the control (and its children) their manager once the tree is built.
    virtual void SetManager(CPaintManagerUI *manager, CControlUI *parent, bool init = true);
    // Runs once when the control joins a window.
    virtual void DoInit() {}

    // ---- position and size (96-DPI pixels) ---------------------------------
    bool IsFloat() const { return m_bFloat; }
    void SetFloat(bool value);
    QRect GetFloatPos() const { return m_rcFloat; }
    void SetFloatPos(const QRect &rc);
    int GetFixedWidth() const { return m_cxyFixed.width(); }
    int GetFixedHeight() const { return m_cxyFixed.height(); }
    void SetFixedWidth(int cx);
    void SetFixedHeight(int cy);
    QMargins GetPadding() const { return m_rcPadding; }
    void SetPadding(const QMargins &padding);
    // Places the control at `rc` (pixels of the window's DPI, parent
    // coordinates) and lays out its children.
    virtual void SetPos(const QRect &rc);
    QRect GetPos() const { return geometry(); }
    // The size the control wants in `available` (scaled; 0 = take what is given).
    virtual QSize EstimateSize(const QSize &available) const;

    // ---- state ----------------------------------------------------------------
    bool IsVisible() const { return m_bVisible; }
    virtual void SetVisible(bool visible = true);
    bool IsEnabled() const { return m_bEnabled; }
    virtual void SetEnabled(bool enabled = true);
    bool IsMouseEnabled() const { return m_bMouseEnabled; }
    void SetMouseEnabled(bool enabled) { m_bMouseEnabled = enabled; }
    bool IsFocused() const { return hasFocus(); }
    void SetFocus();

    // ---- looks -------------------------------------------------------------------
    QColor GetBkColor() const { return m_dwBackColor; }
    void SetBkColor(const QColor &color);
    QString GetBkImage() const { return m_sBkImage; }
    void SetBkImage(const QString &image);
    QColor GetBorderColor() const { return m_dwBorderColor; }
    void SetBorderColor(const QColor &color);
    int GetBorderSize() const { return m_nBorderSize; }
    void SetBorderSize(int size);
    QSize GetBorderRound() const { return m_cxyBorderRound; }
    void SetBorderRound(const QSize &size);

    // ---- attributes and events ---------------------------------------------------
    virtual void SetAttribute(const QString &name, const QString &value);
    // "name1="value1" name2="value2"" as skin files write attribute lists.
    void ApplyAttributeList(const QString &list);
    virtual void DoEvent(TEventUI &event);

    void Invalidate() { update(); }
    void NeedUpdate();
    void NeedParentUpdate();

    // ---- painting (QPainter in control coordinates) -------------------------------
    virtual void DoPaint(QPainter &painter, const QRect &rcPaint);
    virtual void PaintBkColor(QPainter &painter);
    virtual void PaintBkImage(QPainter &painter);
    virtual void PaintStatusImage(QPainter &painter);
    virtual void PaintText(QPainter &painter);
    virtual void PaintBorder(QPainter &painter);
    // Draws an image description into the control's rectangle.
    bool DrawImage(QPainter &painter, const QString &description);

protected:
    // The corner radius (pixels of the window's DPI) of the border round.
    int BorderRadius() const;
    // Fills the control's shape with `fill`, clipped to the border round.
    void FillShape(QPainter &painter, const QColor &fill);

    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // Whether the control itself takes mouse presses (buttons, options);
    // presses on others go to the window (dragging by the caption).
    virtual bool TakesMousePress() const { return false; }

    CPaintManagerUI *m_pManager = nullptr;
    QString m_sName;
    QString m_sText;
    QString m_sToolTip;
    QString m_sUserData;
    bool m_bVisible = true;
    bool m_bEnabled = true;
    bool m_bMouseEnabled = true;
    bool m_bFloat = false;
    bool m_bInited = false;
    QRect m_rcFloat;
    QSize m_cxyFixed;
    QSize m_cxyMin;
    QSize m_cxyMax = QSize(9999, 9999);
    QMargins m_rcPadding;
    QColor m_dwBackColor;
    QColor m_dwBorderColor;
    QColor m_dwFocusBorderColor;
    int m_nBorderSize = 0;
    QSize m_cxyBorderRound;
    QString m_sBkImage;
};

} // namespace DuiLib
