#pragma once

// The painted parts of the update dialog (QDialogUpdate): the header with
// its gradient, the "发现新版本" badge, the two-tab bar, the "当前" tag, one
// card per release and one row per change line. They exist only inside that
// dialog.

#include "account/UpdateTypes.h"

#include <QLabel>
#include <QLayout>
#include <QRectF>
#include <QWidget>

#include <functional>

// Every label of the dialog: no frame, translucent, the given style sheet.
QLabel *makeUpdateLabel(const QString &text, const QString &style, QWidget *parent);

class UpdateHeadPanel : public QWidget
{
    Q_OBJECT
public:
    explicit UpdateHeadPanel(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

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

class UpdateSegmentTabBar : public QWidget
{
    Q_OBJECT
public:
    explicit UpdateSegmentTabBar(QWidget *parent = nullptr);

    int selectedIndex = 0;
    int hoveredIndex = -1;
    std::function<void(int)> onTabChanged;
    QRectF tabRect(int index) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int tabAt(const QPointF &pos) const;
    QRectF m_tabs[2];
};

class UpdateRecordTag : public QWidget
{
    Q_OBJECT
public:
    explicit UpdateRecordTag(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class UpdateBulletRow : public QWidget
{
    Q_OBJECT
public:
    explicit UpdateBulletRow(const QString &text, QWidget *parent = nullptr);
    QSize minimumSizeHint() const override;
    QLabel *textLabel() const { return m_text; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_text = nullptr;
};

class UpdateRecordCard : public QWidget
{
    Q_OBJECT
public:
    explicit UpdateRecordCard(const UpdateRecord &record, QWidget *parent = nullptr);
    const UpdateRecord &record() const { return m_record; }
    // Only wrapped change lines make the height depend on the width.
    bool hasHeightForWidth() const override { return layout() && layout()->hasHeightForWidth(); }
    int heightForWidth(int width) const override;
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override { return minimumSizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    UpdateRecord m_record;
};
