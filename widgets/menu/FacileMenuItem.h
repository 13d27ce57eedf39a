#pragma once

// One row of a FacileMenu: an InteractiveButtonBase with a keyboard
// mnemonic, an optional check mark (shown while its state is true) and an
// optional sub-menu (shown as a chevron).

#include "widgets/InteractiveButtonBase.h"

class FacileMenu;

class FacileMenuItem : public InteractiveButtonBase
{
    Q_OBJECT

public:
    explicit FacileMenuItem(QWidget *parent = nullptr);
    FacileMenuItem(const QIcon &icon, const QString &text, QWidget *parent = nullptr);

    void setTextColor(const QColor &color);
    void setDangerStyle();
    void setCheckable(bool checkable) { m_checkable = checkable; }
    bool isCheckable() const { return m_checkable; }
    int mnemonicKey() const { return m_mnemonicKey; }
    void setMnemonicKey(int key) { m_mnemonicKey = key; }
    FacileMenu *subMenu() const { return m_subMenu; }
    void setSubMenu(FacileMenu *menu) { m_subMenu = menu; }
    bool hasCustomTextColor() const { return m_customTextColor; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_mnemonicKey = Qt::Key_Exit;
    bool m_checkable = false;
    FacileMenu *m_subMenu = nullptr;
    bool m_customTextColor = false;
};
