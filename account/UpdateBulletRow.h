#pragma once

// One change line of a release card: a blue bullet and the wrapped text.

#include <QWidget>

class QLabel;

class UpdateBulletRow : public QWidget
{
    Q_OBJECT
public:
    explicit UpdateBulletRow(const QString &text, QWidget *parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_text = nullptr;
};
