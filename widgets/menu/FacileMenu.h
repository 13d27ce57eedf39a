#pragma once

// The popup menu of both programs: a frameless translucent popup that paints
// a rounded white panel with a soft shadow and stacks its rows in columns.
// Rows fade in a hover tint and show a press ripple; a triggered menu closes
// 100 ms after the click so that the ripple is seen. Rows may own sub-menus
// that open on hover, by click or from the keyboard; an empty sub-menu asks
// its owner to fill it (signalShowPrepare). An ampersand in a row's text
// gives its keyboard mnemonic.
//
// A top-level menu deletes itself when it closes, with its rows and
// sub-menus; sub-menus are only hidden and live as long as their parent.

#include <QWidget>

#include <functional>

class FacileMenuItem;
class QHBoxLayout;
class QVBoxLayout;

class FacileMenu : public QWidget
{
    Q_OBJECT

public:
    using FuncType = std::function<void()>;

    explicit FacileMenu(QWidget *parent = nullptr);

    FacileMenuItem *addAction(const QIcon &icon, const QString &text, FuncType clicked = nullptr,
                              FuncType rightClicked = nullptr);
    FacileMenuItem *addTextAction(const QString &text, FuncType clicked = nullptr);
    FacileMenuItem *addItemAction(const QString &text, FuncType clicked = nullptr);
    FacileMenu *addMenu(const QIcon &icon, const QString &text, FuncType clicked = nullptr,
                        FuncType rightClicked = nullptr, FuncType doubleClicked = nullptr);
    FacileMenu *addTextMenu(const QString &text, FuncType clicked = nullptr);
    FacileMenuItem *addSeparator();
    void addColumn();

    void exec(QPoint pos = QPoint(-1, -1));
    void expandSubMenu(FacileMenuItem *item);
    void closeAll();

    // The key a text's ampersand gives (Qt::Key_Exit when none).
    static int mnemonicKey(const QString &text);
    // The text as displayed: an ampersand before a single word character
    // that ends a word is removed.
    static QString displayText(const QString &text);

    QList<FacileMenuItem *> items() const { return m_items; }
    int currentIndex() const { return m_currentIndex; }
    bool isKeyboardMode() const { return m_keyboardMode; }
    FacileMenu *parentMenu() const { return m_parentMenu; }
    FacileMenu *openSubMenu() const { return m_openSubMenu; }
    FacileMenuItem *lastAddedItem() const { return m_lastAddedItem; }
    int columnCount() const;
    // The screen height rows are fitted into (the primary screen's height);
    // tests may lower it.
    void setScreenHeight(int height) { m_screenHeight = height; }

    int itemPadding = 8;
    int itemRightPadding = 8;
    int textItemRightReserve = 48;
    bool wrapColumns = true;

signals:
    void signalActionTriggered(FacileMenuItem *action);
    void signalHidden();
    void signalShowPrepare(FacileMenu *parent, FacileMenuItem *item);

private slots:
    void itemMouseEntered(FacileMenuItem *item);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // The program's windows below the menu paint the area it covered.
    void repaintWindowsBelow();
    FacileMenuItem *createMenuItem(const QIcon &icon, const QString &text, bool force);
    void styleItem(FacileMenuItem *item);
    void wireAction(FacileMenuItem *item, FuncType clicked, FuncType rightClicked);
    void hideAfterTrigger(int index);
    bool isCursorInArea(const QPoint &global, FacileMenu *child);
    void moveCurrent(int delta);
    void selectIndex(int index);
    bool sameLine(int a, int b) const;

    QHBoxLayout *m_rowLayout = nullptr;
    QList<QVBoxLayout *> m_columns;
    QList<FacileMenuItem *> m_items;
    QList<FacileMenuItem *> m_separators;
    FacileMenu *m_parentMenu = nullptr;
    FacileMenu *m_openSubMenu = nullptr;
    FacileMenuItem *m_lastAddedItem = nullptr;
    int m_currentIndex = -1;
    bool m_keyboardMode = false;
    bool m_hiddenByParent = false;
    QPoint m_lastCursorPoint = QPoint(-1, -1);
    QRect m_screenRect;
    int m_screenHeight = 0;
};
