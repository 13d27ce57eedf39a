#pragma once

// The line layout shared by the vertical and horizontal layouts.

#include <QList>
#include <QRect>

namespace DuiLib {

class CControlUI;
class CPaintManagerUI;

// Places the visible, non-floating `items` in `inner` one after the other
// along `orientation`.
void layoutLine(const QList<CControlUI *> &items, CPaintManagerUI *manager, const QRect &inner, int childPadding,
                Qt::Orientation orientation);

} // namespace DuiLib
