#pragma once

// The one table of the tool box: six downloadable tools (ids 2 to 7, in this
// order), then the window catcher (101) and the scheduled shutdown (100).
// The order matters: the workbench lays out its scenario cards in it. Built
// once on first use and never changed, so any thread may read it.

#include "tools/data/ToolInfo.h"

#include <QList>

namespace ToolCatalog {

enum : int {
    WindowCatcherId = 101,
    AutoShutdownId = 100,
};

const QList<ToolInfo> &rows();

} // namespace ToolCatalog
