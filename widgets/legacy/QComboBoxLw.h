#pragma once

#include <QComboBox>

class QComboBoxLwPopupMenu;
class QLineEdit;

// The older owner-drawn combo box with its own line edit and popup window.
// The edit's dynamic property "EDITABLE" says whether the user may type
// (the edit is hidden otherwise); "TEXT" holds the text last shown.
class QComboBoxLw : public QComboBox
{
    Q_OBJECT
public:
    explicit QComboBoxLw(QWidget *parent = nullptr);

    QLineEdit *edit() const { return m_edit; }
    QComboBoxLwPopupMenu *popupMenu() const { return m_menu; }
    void setEditable(bool editable);
    void setShowIcon(bool on)
    {
        m_showIcon = on;
        layoutEdit();
    }
    void setMaxListHeight(int height) { m_maxListHeight = height; }
    void setRowHeight(int height) { m_rowHeight = height; }
    bool isPopupOpen() const { return m_popupOpen; }
    // The text row `row` shows: the edit's text for the current row of an
    // editable box with user text, else the item's text.
    QString displayText(int row) const;

    void showPopup() override;

signals:
    void signal_count_changed();
    void signal_popup();

public slots:
    void slot_text_changed(int nRow);
    void slot_popup_dropdown();
    void setCurrentText(QString text);
    void slot_selected_changed(int idx);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool editable() const;
    void layoutEdit();

    QLineEdit *m_edit;
    QComboBoxLwPopupMenu *m_menu = nullptr;
    int m_maxListHeight = 300;
    int m_rowHeight = 30;
    bool m_pressed = false;
    bool m_popupOpen = false;
    bool m_showIcon = false;
};
