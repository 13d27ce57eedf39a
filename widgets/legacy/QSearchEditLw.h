#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// The older search field: a line edit with a clear button that shows while
// there is user text.
class QSearchEditLw : public QWidget
{
    Q_OBJECT
public:
    explicit QSearchEditLw(QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *clearButton() const { return m_clear; }
    int mode() const { return m_mode; }

signals:
    void textChanged(QString strText);

public slots:
    void slotTextChanged(QString strText);
    void slotClearClicked();

private:
    QLineEdit *m_edit;
    QToolButton *m_clear;
    int m_mode = 0;
};
