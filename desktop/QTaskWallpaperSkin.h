#pragma once

// One run of the automatic skin: scores every candidate skin preset against
// the desktop picture, giving the areas behind the visible cards extra
// weight, and keeps the winner in resultSkinId. A low-priority thread of
// the desktop host; it reads only its own copies and reports only through
// QThread::finished. The analysis itself is a static function so that it
// can be run on any picture.
//
// The picture is shrunk to 160 x 90. The whole picture weighs 55 % and the
// card areas (a grid of 20 rows by 12 columns in each) 45 % of every
// statistic: hue histogram, chroma, lightness, edge strength and the share
// of green, cyan, purple and warm-at-the-top pixels. A preset scores
//   30 hue + 25 contrast + 20 bonus + 15 lightness match + 10 calm - 25 penalty
// where contrast is that of its text over the card areas seen through the
// skin, and the penalty punishes the worst grid row. The current skin stays
// unless another scores more than 5 points better.

#include "cards/skins/SkinPreset.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QThread>

#include <functional>

class QTaskWallpaperSkin : public QThread
{
    Q_OBJECT

public:
    QTaskWallpaperSkin(const QImage &image, const QList<QRectF> &regions, const QList<SkinPreset> &candidates,
                       int currentSkinId, QObject *parent = nullptr);

    // The chosen preset id, -1 when none; read after finished.
    int resultSkinId() const { return m_resultSkinId; }

    struct Statistics
    {
        double hueBins[36] = {};
        double chroma = 0;
        double lightness = 0;
        double edge = 0;
        double green = 0;
        double cyan = 0;
        double warmTop = 0;
        double purple = 0;
        QVector<QColor> samples; // the card-area colours, row by row
    };

    // The statistics of a picture; false for a null picture.
    static bool collectStatistics(const QImage &image, const QList<QRectF> &regions, Statistics *stats);
    // The score of one preset against the statistics.
    static double scorePreset(const SkinPreset &preset, const Statistics &stats);
    // The whole analysis: the winning id (after the stickiness for
    // `currentSkinId`, -1 for none), or -1. `interrupted`, when given, is
    // asked before each preset; true ends the analysis with -1.
    static int chooseSkin(const QImage &image, const QList<QRectF> &regions, const QList<SkinPreset> &candidates,
                          int currentSkinId, const std::function<bool()> &interrupted = {});

    // The parts of a score, for the analysis and its tests.
    static double hueScore(const Statistics &stats, const QColor &first, const QColor &last);
    static double presetBonus(int id, const Statistics &stats);
    // `colour` seen through `gradient` at position t (0..1); opaque.
    static QColor tint(const QColor &colour, const SkinGradient &gradient, double t);
    static double relativeLuminance(const QColor &colour);

protected:
    void run() override;

private:
    QImage m_image;
    QList<QRectF> m_regions;
    QList<SkinPreset> m_candidates;
    int m_currentSkinId = -1;
    int m_resultSkinId = -1;
};
