#pragma once

// The zoom and pan arithmetic of the avatar picker, whose view is a fixed
// square (360 px) showing the picture scaled by the scale of a zoom index:
//
//   s(n) = min(max(round(1.2^n * 100) / 100, minimumScale), 5.0)
//
// with round(x) = floor(x + 0.5) and minimumScale the scale at which the
// picture just covers the view (max(view / width, view / height)). The
// lowest index is the one whose scale is minimumScale (up to the 5.0 cap),
// the highest is always 9. Examples with minimumScale below 1: s(0) = 1.0,
// s(1) = 1.2, s(-1) = 0.83; a 1000 x 1000 picture starts at index -6 (36 %).
//
// Panning is allowed only while the scaled picture is larger than the view
// on an axis; the pan of each axis is clamped so that no dark band opens
// between the picture's edge and the view's edge on that axis.

namespace avatarzoom {

constexpr int kViewSize = 360;
constexpr double kStep = 1.2;
constexpr double kMaximumScale = 5.0;

// floor(x + 0.5).
double roundHalfUp(double x);

double minimumScaleFor(int width, int height, int view = kViewSize);
double scaleForIndex(int index, double minimumScale);
int minZoomIndex(double minimumScale);
int maxZoomIndex();
// The percentage the zoom tip shows for a scale (0.58 shows 58).
int percentFor(double scale);

// Where the scaled picture's top-left corner sits when centred on an axis.
double centredOrigin(int pictureLength, double scale, int view = kViewSize);
// Whether the picture at this scale is larger than the view on an axis.
bool canPan(int width, int height, double scale, int view = kViewSize);
// The pan of one axis after clamping: `origin + pan` is where the picture's
// near edge lies, `length` its scaled length (rounded).
double clampPanAxis(double origin, double pan, int length, int view = kViewSize);

} // namespace avatarzoom
