#pragma once

// The skin picker of the partition cards: one swatch chip per skin preset.
// Clicking a chip previews its skin on every card at once (announced through
// the settings, nothing stored); "确认使用" stores the choice, logs the usage
// event 102007 and ends exec() with 0; the header's close button and
// "暂不设置" end it with -1 and leave the stored skin alone (the opener
// undoes the preview). The switch "随壁纸智能换肤" above the chips turns the
// automatic skin from the wallpaper on or off; a hint under its title says
// what confirming will do. Modal, run with exec() by the main window's task
// dispatcher; findSkinDialog() finds an open one.

#include "widgets/frameless/QDialogEx.h"

#include <QList>

class QLayout;

class QLabel;
class QPushButtonKx;
class QSettingSwitchKx;
class QSkinChipItemKx;

class QDialogSkin : public QDialogEx
{
    Q_OBJECT

public:
    explicit QDialogSkin(QWidget *parent = nullptr);

    QList<QSkinChipItemKx *> chips() const { return m_chips; }
    QSkinChipItemKx *selectedChip() const { return m_selected; }
    QPushButtonKx *okButton() const { return m_okButton; }
    QSettingSwitchKx *autoSkinSwitch() const { return m_autoSkinSwitch; }
    QLabel *autoSkinHint() const { return m_autoSkinHint; }
    // The skin that was selected when the dialog was built (-1 with no chip).
    int originalSkinId() const { return m_originalSkinId; }

    // Set when "确认使用" stored the choice.
    bool applied = false;

public Q_SLOTS:
    void slotBtnCloseClicked();
    void slotBtnOKClicked();
    void slotSkinItemToggled(bool bChecked);

private:
    QWidget *buildAutoSkinRow(QWidget *parent);
    QWidget *buildSkinSection(QWidget *parent);
    void onAutoSkinToggled(bool on);
    void updateAutoSkinHint();
    int selectedId() const;

    QSettingSwitchKx *m_autoSkinSwitch = nullptr;
    QLabel *m_autoSkinHint = nullptr;
    QLayout *m_skinFlow = nullptr;
    QList<QSkinChipItemKx *> m_chips;
    QSkinChipItemKx *m_selected = nullptr;
    QPushButtonKx *m_okButton = nullptr;
    int m_originalSkinId = -1;
};

// The first top-level widget that is a QDialogSkin, or null.
QDialogSkin *findSkinDialog();
