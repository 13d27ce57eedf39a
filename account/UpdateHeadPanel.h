#pragma once

// The header of the update dialog: a white-blue gradient with a line along
// its bottom row, behind the logo, the titles and the package size.

#include <QWidget>

class UpdateHeadPanel : public QWidget
{
    Q_OBJECT
public:
    explicit UpdateHeadPanel(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
