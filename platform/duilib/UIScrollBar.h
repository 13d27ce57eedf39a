#pragma once

// CScrollBarUI: the scroll bar of scrolling controls, painted from the
// skin's "VScrollBar" / "HScrollBar" default attributes: thumbnormalimage,
// thumbhotimage, thumbpushedimage, bknormalimage, width (vertical) or
// height (horizontal). It has no arrow buttons.

#include <QScrollBar>

namespace DuiLib {

class CPaintManagerUI;

class CScrollBarUI : public QScrollBar
{
    Q_OBJECT
public:
    CScrollBarUI(Qt::Orientation orientation, CPaintManagerUI *manager, QWidget *parent = nullptr);

    // Reads the attribute list (the skin's default for the orientation when
    // `attributes` is empty).
    void ApplyAttributeList(const QString &attributes);
    int Thickness() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QRect ThumbRect() const;

    CPaintManagerUI *m_pManager;
    QString m_sThumbNormal;
    QString m_sThumbHot;
    QString m_sThumbPushed;
    QString m_sBkNormal;
    int m_iThickness = 8;
    bool m_bHot = false;
};

} // namespace DuiLib
