#pragma once

// The pill above the update dialog's title ("发现新版本" / "当前版本").

#include <QString>
#include <QWidget>

class UpdateBadge : public QWidget
{
    Q_OBJECT
public:
    explicit UpdateBadge(const QString &text, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};
