/*
 * Converts between zoom indexes, scales and pan offsets with pure functions. The minimum scale is
 * worked out first from the picture and view sizes, since both the scale of an index and the
 * lowest index depend on it.
 */
#include "AvatarZoom.h"

#include <algorithm>
#include <cmath>

namespace avatarzoom {

double roundHalfUp(double x)
{
    return std::floor(x + 0.5);
}

double minimumScaleFor(int width, int height, int view)
{
    if (width <= 0 || height <= 0)
        return kMaximumScale;
    // The larger ratio covers both axes: 1000 x 500 in 360 gives max(0.36, 0.72) = 0.72.
    return std::max(double(view) / width, double(view) / height);
}

double scaleForIndex(int index, double minimumScale)
{
    const double stepped = roundHalfUp(std::pow(kStep, index) * 100.0) / 100.0;
    return std::min(std::max(stepped, minimumScale), kMaximumScale);
}

int minZoomIndex(double minimumScale)
{
    const double m = std::min(minimumScale, kMaximumScale);
    const double steps = std::log(m) / std::log(kStep);
    const int r = int(roundHalfUp(m >= 1.0 ? steps + 0.5 : steps - 0.5));
    // Rounding to two decimals can lift a step above the minimum. For 0.579, r is -3 but its scale
    // is 0.58, so -4 is the lowest index.
    return minimumScale >= scaleForIndex(r, minimumScale) ? r : r - 1;
}

int maxZoomIndex()
{
    const int r = int(roundHalfUp(std::log(kMaximumScale) / std::log(kStep) + 0.5));
    // Any minimum scale gives the same answer: s(r) is capped at 5.0.
    return scaleForIndex(r, 0.0) >= kMaximumScale ? r : r + 1;
}

int percentFor(double scale)
{
    return int(roundHalfUp(scale * 100.0));
}

double centredOrigin(int pictureLength, double scale, int view)
{
    return (view - pictureLength * scale) / 2.0;
}

bool canPan(int width, int height, double scale, int view)
{
    return std::floor(width * scale) > view || std::floor(height * scale) > view;
}

double clampPanAxis(double origin, double pan, int length, int view)
{
    if (view >= length)
        return 0.0;
    const double position = origin + pan;
    // With view 360, length 600, origin -120 and pan 150, the near edge would lie at 30; the
    // result 120 puts it at 0.
    if (position > 0 && position + length > view)
        return pan - position;
    if (position < 0 && position + length < view)
        return pan + view - (position + length);
    return pan;
}

} // namespace avatarzoom
