#pragma once

// CircleLabelUI: the updater's loading animation, a label that shows the
// frames "loading/00.png" to "loading/12.png" in turn, one every 30 ms
// while it runs (toolkit timer 16).

#include "platform/duilib/UILabel.h"

class CircleLabelUI : public DuiLib::CLabelUI
{
    Q_OBJECT
public:
    static constexpr DuiLib::UINT kTimerId = 16;
    static constexpr DuiLib::UINT kPeriodMs = 30;

    QString GetClass() const override;
    void *GetInterface(const QString &name) override;

    void Start();
    void Stop();
    int Frame() const { return m_frame; }
    QString ImageDescription() const { return m_image; }

    void DoEvent(DuiLib::TEventUI &event) override;
    void PaintStatusImage(QPainter &painter) override;

private:
    int m_frame = 0;
    QString m_image;
};
