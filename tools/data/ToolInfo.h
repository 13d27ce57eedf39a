#pragma once

// One row of the tool catalogue (ToolCatalog): a value type, copied freely.
// Ids 2 to 7 are downloadable tools (programs below <install>/apps/), 100
// the scheduled shutdown and 101 the window catcher (dialogs of the main
// program); -1 marks "no such tool".

#include <QString>

struct ToolInfo
{
    int id = -1;
    QString icon;            // ":/Img/res/colorsvg/tool-<word>.svg"
    QString name;            // display name
    QString program;         // relative to the install folder; empty for built-in tools
    QString description;     // one line under the name
    QString scenario;        // a problem the tool solves, as the user says it; may be empty
    QString backgroundColor; // "#RRGGBB" of the icon tile
    QString accentColor;     // "#RRGGBB" the icon is drawn in
    QString key;             // short word of a downloadable tool; empty for built-in tools

    // Ids below 100 are downloadable tools.
    static constexpr int firstBuiltinId = 100;
    bool isDownloadable() const { return id >= 0 && id < firstBuiltinId; }
};
