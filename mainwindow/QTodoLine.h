#pragma once

#include <QWidget>

class QLabel;

// One to-do of the to-do card: a dot in the priority's colour and the first
// line of its text.
class QTodoLine : public QWidget
{
public:
    explicit QTodoLine(QWidget *parent = nullptr);
    void setTodo(int priority, const QString &content);
    QString text() const;
    QString dotStyle() const;
    // The first non-empty trimmed line, with "…" when another non-empty one follows.
    static QString firstLine(const QString &content);

private:
    QLabel *m_dot = nullptr;
    QLabel *m_text = nullptr;
};
