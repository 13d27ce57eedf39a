#pragma once

// One card skin as a 68 x 82 swatch with its name underneath, for the skin
// dialog. A chip is checkable and auto-exclusive among its sibling chips;
// the dialog reacts to toggled().

#include "widgets/QCardWidgetKx.h"

class QSkinChipItemKx : public QCardWidgetKx
{
    Q_OBJECT
    Q_PROPERTY(int skinId READ skinId WRITE setSkinId NOTIFY skinIdChanged)
    Q_PROPERTY(QString chipName READ chipName WRITE setChipName NOTIFY chipNameChanged)

public:
    explicit QSkinChipItemKx(int skinId, QWidget *parent = nullptr);

    int skinId() const { return m_skinId; }
    void setSkinId(int id);
    QString chipName() const { return m_chipName; }
    void setChipName(const QString &name);

    void applyChipStyle();
    void updateChipSize();
    // The swatch inside the card rectangle (at most 50 high).
    QRectF swatchRect() const;

    QSize sizeHint() const override { return QSize(68, 82); }

signals:
    void skinIdChanged(int id);
    void chipNameChanged(const QString &name);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_skinId;
    QString m_chipName;
};
