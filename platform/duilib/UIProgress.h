#pragma once

// CProgressUI: a bar that fills with its value between min and max.
// Attributes: min, max, value, foreimage (stretched over the filled part),
// forecolor (used when there is no fore picture), hor (true: fills from the
// left; false: from the bottom).

#include "UILabel.h"

namespace DuiLib {

class CProgressUI : public CLabelUI
{
    Q_OBJECT
public:
    QString GetClass() const override;
    void *GetInterface(const QString &name) override;

    int GetMinValue() const { return m_nMin; }
    int GetMaxValue() const { return m_nMax; }
    int GetValue() const { return m_nValue; }
    void SetMinValue(int value);
    void SetMaxValue(int value);
    // Clamped to [min, max].
    void SetValue(int value);

    void SetAttribute(const QString &name, const QString &value) override;
    void PaintStatusImage(QPainter &painter) override;

private:
    bool m_bHorizontal = true;
    int m_nMin = 0;
    int m_nMax = 100;
    int m_nValue = 0;
    QString m_sForeImage;
    QColor m_dwForeColor;
};

} // namespace DuiLib
