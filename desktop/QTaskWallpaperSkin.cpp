/*
 * Picks the skin preset that suits a wallpaper, on a worker thread. The picture is reduced to a
 * small thumbnail, from which one set of weighted statistics and a grid of sampled colours per
 * card area are gathered. Each candidate is then scored against those same figures, mainly on hue
 * match and on how readable its text stays once its gradients are laid over the samples. The
 * highest score wins unless the current skin comes close to it. The scoring functions keep no
 * state of their own, so the candidates can be judged one after another in a single pass.
 */
#include "QTaskWallpaperSkin.h"

#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int kThumbWidth = 160;
constexpr int kThumbHeight = 90;
// The samples are a flat list in this layout, and scorePreset recovers a sample's row from its
// index, so the filling loops and the scoring must both use these two constants.
constexpr int kGridRows = 20;
constexpr int kGridColumns = 12;
// The two weights add up to 1, which keeps the accumulated lightness a weighted mean in 0..1.
// Pixels under a card area count in both parts and so weigh more.
constexpr double kPictureWeight = 0.55;
constexpr double kCardAreaWeight = 0.45;
constexpr double kStickiness = 5.0;
// Far below any score a preset can reach, so a current skin that was not scored cannot win through
// the stickiness margin.
constexpr double kNoScore = -1000000.0;

// End colours that describe a preset's look better than its last stop.
QColor fixedEndColour(int id)
{
    switch (id) {
    case 16: return QColor(QStringLiteral("#50DCC9"));
    case 26: return QColor(QStringLiteral("#DF8497"));
    case 28: return QColor(QStringLiteral("#C84938"));
    case 29: return QColor(QStringLiteral("#F0B498"));
    default: return QColor();
    }
}

// The linearised sRGB channel values, built once (thread-safe static).
const std::array<double, 256> &linearTable()
{
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int c = 0; c < 256; ++c) {
            const double v = c / 255.0;
            // The sRGB curve is linear near black: channel 10 (0.039) takes the division, channel
            // 11 (0.043) the power.
            t[c] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return table;
}

// Counts one colour with weight w; `y` is its vertical position 0..1.
void countColour(QTaskWallpaperSkin::Statistics *s, const QColor &colour, double y, double w)
{
    s->lightness += w * colour.lightnessF();
    const int hue = colour.hsvHue();
    // Greys have no hue (-1); they count towards the lightness only.
    if (hue < 0)
        return;
    const double c = colour.valueF() * colour.hsvSaturationF();
    // The bins and the chroma total grow by the same amount, so the bins always sum to chroma;
    // hueScore relies on this when it divides by it.
    s->hueBins[qBound(0, hue / 10, 35)] += w * c;
    s->chroma += w * c;
    // Nearly colourless pixels stay out of the colour shares below, which add the plain weight w
    // rather than w * c.
    if (c < 0.09)
        return;
    if (hue >= 65 && hue <= 159)
        s->green += w;
    if (hue >= 165 && hue <= 244)
        s->cyan += w;
    if (hue >= 245 && hue <= 345)
        s->purple += w;
    if (y < 0.48 && (hue < 55 || hue > 345))
        s->warmTop += w;
}

int hueDistance(int a, int b)
{
    // Goes the short way round the circle: 350 and 10 differ by 340, which gives 20.
    const int d = std::abs(a - b) % 360;
    return d > 180 ? 360 - d : d;
}

QColor stopColour(const SkinGradient &g, int index)
{
    return g.stops[index].color.toColor();
}

} // namespace

QTaskWallpaperSkin::QTaskWallpaperSkin(const QImage &image, const QList<QRectF> &regions,
                                       const QList<SkinPreset> &candidates, int currentSkinId, QObject *parent)
    : QThread(parent)
    , m_image(image)
    , m_regions(regions)
    , m_candidates(candidates)
    , m_currentSkinId(currentSkinId)
{}

void QTaskWallpaperSkin::run()
{
    // The result is stored only when the choice is over, so it is meaningful only once the thread
    // has finished; an interrupted run stores -1.
    m_resultSkinId = chooseSkin(m_image, m_regions, m_candidates, m_currentSkinId,
                                [this] { return isInterruptionRequested(); });
}

bool QTaskWallpaperSkin::collectStatistics(const QImage &image, const QList<QRectF> &regions, Statistics *stats)
{
    if (image.isNull())
        return false;
    // Stretching to a fixed size lets fractional region coordinates map straight onto the
    // thumbnail, and RGB32 is what allows a scan line to be read as QRgb below.
    const QImage thumb = image.scaled(kThumbWidth, kThumbHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGB32);
    if (thumb.isNull())
        return false;
    *stats = Statistics();
    const int n = kThumbWidth * kThumbHeight;
    const double w = kPictureWeight / n;
    for (int y = 0; y < kThumbHeight; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(thumb.constScanLine(y));
        int previousLightness = 0;
        for (int x = 0; x < kThumbWidth; ++x) {
            const QColor colour = QColor::fromRgb(line[x]);
            countColour(stats, colour, double(y) / kThumbHeight, w);
            const int lightness = colour.lightness();
            if (x > 0)
                stats->edge += double(std::abs(previousLightness - lightness)) / n;
            previousLightness = lightness;
        }
    }

    const QList<QRectF> areas = regions.isEmpty() ? QList<QRectF>{QRectF(0, 0, 1, 1)} : regions;
    // The card areas share the 0.45 however many there are: two areas give 480 samples of
    // 0.0009375 each.
    const double sampleWeight = kCardAreaWeight / (areas.size() * kGridRows * kGridColumns);
    stats->samples.reserve(areas.size() * kGridRows * kGridColumns);
    for (const QRectF &area : areas) {
        for (int j = 0; j < kGridRows; ++j) {
            for (int k = 0; k < kGridColumns; ++k) {
                const double fx = area.left() + (k + 0.5) * area.width() / kGridColumns;
                const double fy = area.top() + (j + 0.5) * area.height() / kGridRows;
                // The clamp covers regions that touch or cross the picture's border: fx = 1.0
                // would give column 160, one past the last.
                const int px = qBound(0, int(kThumbWidth * fx), kThumbWidth - 1);
                const int py = qBound(0, int(kThumbHeight * fy), kThumbHeight - 1);
                const QColor colour = QColor::fromRgb(thumb.pixel(px, py));
                stats->samples.append(colour);
                countColour(stats, colour, fy, sampleWeight);
            }
        }
    }
    return true;
}

QColor QTaskWallpaperSkin::tint(const QColor &colour, const SkinGradient &gradient, double t)
{
    if (!gradient.isPresent())
        return colour;
    int s = 0;
    // Past the last stop, s and next are the same stop, so f stays 0 and that stop's colour is
    // used unchanged. The position test below also avoids dividing by zero when two stops
    // coincide.
    while (s + 1 < gradient.stopCount && t > gradient.stops[s + 1].position)
        ++s;
    const int next = qMin(s + 1, gradient.stopCount - 1);
    const SkinStop &a = gradient.stops[s];
    const SkinStop &b = gradient.stops[next];
    double f = 0;
    if (b.position > a.position)
        f = qBound(0.0, (t - a.position) / (b.position - a.position), 1.0);
    const double alpha = a.color.alpha + (b.color.alpha - a.color.alpha) * f;
    auto channel = [&](double ca, double cb, int base) {
        // Blends the interpolated stop over the base by its alpha, which is a 0..1 factor: 200
        // over 100 at alpha 0.5 gives 150.
        return qBound(0, int(std::round((ca + (cb - ca) * f) * alpha + (1 - alpha) * base)), 255);
    };
    return QColor(channel(a.color.r, b.color.r, colour.red()), channel(a.color.g, b.color.g, colour.green()),
                  channel(a.color.b, b.color.b, colour.blue()));
}

double QTaskWallpaperSkin::relativeLuminance(const QColor &colour)
{
    const std::array<double, 256> &lin = linearTable();
    return 0.2126 * lin[colour.red()] + 0.7152 * lin[colour.green()] + 0.0722 * lin[colour.blue()];
}

double QTaskWallpaperSkin::hueScore(const Statistics &stats, const QColor &first, const QColor &last)
{
    // Tells how far the picture's colour can be trusted: full from a chroma of 0.2, and fading to
    // a neutral value for greyish pictures. A grey preset goes the other way, from 1 on a
    // colourless picture down to 0.35 on a colourful one.
    const double k = qMin(1.0, 5 * stats.chroma);
    if (first.hsvHue() < 0 || first.hsvSaturationF() < 0.16)
        return 1 - 0.65 * k;
    const int firstHue = first.hsvHue();
    const int lastHue = last.hsvHue(); // -1 for a grey end colour
    double sum = 0;
    for (int i = 0; i < 36; ++i) {
        const int centre = 10 * i + 5;
        const int d = qMin(hueDistance(centre, firstHue), hueDistance(centre, lastHue));
        // A bin's credit falls with its distance to the nearer of the two end hues and is gone at
        // 100 degrees.
        sum += qMax(0.0, 1 - d / 100.0) * stats.hueBins[i];
    }
    return sum * k / qMax(stats.chroma, 0.001) + (1 - k) * 0.47;
}

double QTaskWallpaperSkin::presetBonus(int id, const Statistics &s)
{
    // Each bonus stays within 0..1. A preset tied to a colour has to beat the default of 0.42: for
    // id 7 that takes a green share above 0.14. Taking the smaller of two shares demands that both
    // colours be present.
    switch (id) {
    case 7: return qMin(1.0, 3 * s.green);
    case 12: return qMin(1.0, 3 * s.cyan) * (1 - s.lightness);
    case 13: return qMin(1.0, 2 * s.cyan) * (1 - s.chroma);
    case 16: return qMin(1.0, 6 * qMin(s.cyan, s.purple + s.green));
    case 17:
    case 26: return qMin(1.0, 4 * s.purple) * s.lightness;
    case 21:
    case 24: return 0.1;
    case 25: return qMin(1.0, 2.5 * s.green) * s.lightness;
    case 27: return qMin(1.0, 2 * s.cyan) * s.lightness;
    case 29: return qMin(1.0, 10 * qMin(s.warmTop, s.purple));
    default: return 0.42;
    }
}

double QTaskWallpaperSkin::scorePreset(const SkinPreset &preset, const Statistics &stats)
{
    const SkinGradient &base = preset.baseGradient;
    const QColor first = stopColour(base, 0);
    QColor last = stopColour(base, base.stopCount - 1);
    const QColor fixedEnd = fixedEndColour(preset.id);
    if (fixedEnd.isValid())
        last = fixedEnd;
    const QColor text = preset.hasPalette ? preset.paletteText.toColor() : QColor(Qt::white);

    const double lt = relativeLuminance(text);
    double worstRow = 1;
    double total = 0;
    const int count = stats.samples.size();
    for (int start = 0; start < count; start += kGridColumns) {
        const int group = start / kGridColumns;
        // Gives the sample row's height within its own card: sample 252 is group 21, so row 1 of
        // the second area, and t is 0.075.
        const double t = ((group % kGridRows) + 0.5) / kGridRows;
        const int end = qMin(start + kGridColumns, count);
        double rowSum = 0;
        for (int i = start; i < end; ++i) {
            // The base gradient goes on first and the body gradient over it; an absent body
            // gradient leaves the colour as it is.
            const QColor seen = tint(tint(stats.samples.at(i), base, t), preset.bodyGradient, t);
            const double l = relativeLuminance(seen);
            const double ratio = (qMax(lt, l) + 0.05) / (qMin(lt, l) + 0.05);
            // A contrast ratio of 2 or less counts 0, 5 or more counts 1, and 3.5 gives 0.5.
            const double value = qBound(0.0, (ratio - 2) / 3, 1.0);
            rowSum += value;
            total += value;
        }
        worstRow = qMin(worstRow, rowSum / (end - start));
    }
    const double meanContrast = count > 0 ? total / count : 0;
    // Only presets with artwork or an edge decoration lose points on a busy picture; a mean
    // lightness step of 10 between neighbouring pixels leaves 0.6.
    const double calm = (preset.artSvg || preset.edgeDecoration != 0) ? 1 - qMin(1.0, stats.edge / 25) : 1;
    const double lightMatch = 1 - std::abs(stats.lightness - first.lightnessF());
    // One unreadable row costs points even when the mean is good: a worst row of 0.2 gives 0.4, so
    // 10 points off.
    const double penalty = qMax(0.0, 0.6 - worstRow);
    // The positive weights add up to 100, which is the scale kStickiness is measured on.
    return 30 * hueScore(stats, first, last) + 25 * meanContrast + 20 * presetBonus(preset.id, stats)
           + 15 * lightMatch + 10 * calm - 25 * penalty;
}

int QTaskWallpaperSkin::chooseSkin(const QImage &image, const QList<QRectF> &regions,
                                   const QList<SkinPreset> &candidates, int currentSkinId,
                                   const std::function<bool()> &interrupted)
{
    Statistics stats;
    if (!collectStatistics(image, regions, &stats))
        return -1;
    int result = -1;
    double best = kNoScore;
    double currentScore = kNoScore;
    for (const SkinPreset &preset : candidates) {
        // Polled once per preset, so a cancelled run ends after the score in progress; an empty
        // function means it cannot be interrupted.
        if (interrupted && interrupted())
            return -1;
        // -1 is the failure result and so cannot be a candidate. scorePreset reads the first and
        // last base stops unchecked, hence the gradient test here.
        if (preset.id == -1 || !preset.baseGradient.isPresent())
            continue;
        const double score = scorePreset(preset, stats);
        if (preset.id == currentSkinId)
            currentScore = score;
        // The strict comparison lets the earlier candidate win a tie.
        if (score > best) {
            best = score;
            result = preset.id;
        }
    }
    // Keeps the skin from changing for a small gain: with the current one at 71 and the best at 75
    // the current stays, at 69 it is replaced.
    if (result >= 0 && currentScore + kStickiness >= best)
        result = currentSkinId;
    return result;
}
