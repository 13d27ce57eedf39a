#pragma once

// The "当前" pill of the installed release's card.

#include <QWidget>

class UpdateRecordTag : public QWidget
{
    Q_OBJECT
public:
    explicit UpdateRecordTag(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
