#pragma once

// One release in the update dialog: title, subtitle, the "当前" tag for the
// installed release and one row per change line; the release an update
// brings is outlined in blue.

#include "account/UpdateTypes.h"

#include <QLayout>
#include <QWidget>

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
