#pragma once

#include <QTextEdit>

// The older multi-line edit: copy/cut of the selection through the
// clipboard.
class QTextEditLw : public QTextEdit
{
    Q_OBJECT
public:
    explicit QTextEditLw(QWidget *parent = nullptr)
        : QTextEdit(parent)
    {}

signals:
    void signalExportFileMenuClick();

public slots:
    void slotCopyText();
    void slotCutText();
};
