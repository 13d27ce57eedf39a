#pragma once

// One tile of the quick-access panel: 92 x 78 px with a rounded background,
// the item's 36 x 36 icon and a one-line caption. It reacts to hover and
// press, reports left clicks, can be selected, shows where a dragged tile
// would land (drop side), and renames its item in place (F2 or the panel's
// menu; Enter or leaving the editor commits, there is no cancel key).
//
// The tile holds a copy of its item's record; the panel creates and deletes
// tiles (they are children of the panel's flow layouts) and acts on their
// signals. The caption and tooltip are the item's name, else the file's.
// A tile never consumes an event of its own; the panel filters the tiles'
// events before them for selection and dragging.
//
// The class lives in the quick-access namespace: its name must never meet
// Qt Quick's class of the same name.

#include "tools/quickaccess/store/QFrequentData.h"

#include <QWidget>

class QLineEditKx;

namespace quickaccess {

class QQuickItem : public QWidget
{
    Q_OBJECT

public:
    enum PointerState { PointerNormal = 0, PointerHover = 1, PointerPressed = 2 };

    QQuickItem(QWidget *parent, const QFrequentData &data);

    const QFrequentData &itemData() const { return m_item; }
    QString captionText() const { return m_item.displayName(); }

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setRenaming(bool renaming);
    bool isRenaming() const { return m_renaming; }
    // 0 none, 1 left, 2 right, 3 top, 4 bottom (quickaccess::DropSide).
    void setDropSide(int side);
    int dropSide() const { return m_dropSide; }
    void setPointerState(int state);
    int pointerState() const { return m_pointerState; }
    // The item's "name" (a committed rename); the tooltip follows.
    void setName(const QString &name);

    QLineEditKx *renameEditor() const { return m_editor; }

signals:
    void sigClicked();
    void sigRenameFile(QString sNewName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // A tile takes its own mouse events: they never reach the panel behind it
    // a second time (the panel sees them first, through its filter).
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void commitRename();
    void paintDropMark(QPainter &painter, const QRect &r) const;

    int m_pointerState = PointerNormal;
    QFrequentData m_item;
    QLineEditKx *m_editor = nullptr;
    bool m_renaming = false;
    bool m_selected = false;
    bool m_leftPressed = false;
    int m_dropSide = 0;
};

} // namespace quickaccess
