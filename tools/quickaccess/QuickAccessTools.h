#pragma once

// The tool catalogue as the quick-access panel sees it: the rows it lists in
// its "添加急救工具" menu and draws on tool tiles, and the one way it opens a
// tool. The program installs both functions where the catalogue and the
// tool-package manager live (the main window, which also is the parent of
// the tools' dialogs); until then the panel lists no tools, tool tiles show
// their stored name without an icon, and opening one reports failure.
//
// GUI thread only.

#include <QList>
#include <QString>

#include <functional>

struct QuickAccessTool
{
    int id = -1;         // -1: no such tool
    QString name;
    QString icon;        // SVG path or text, drawn in accentColor
    QString accentColor; // "#RRGGBB"
};

struct QuickAccessTools
{
    // Every catalogue row in table order.
    std::function<QList<QuickAccessTool>()> list;
    // Opens the tool with that id; `title` is the title of the dialogs it
    // may show. True when the tool was started or shown.
    std::function<bool(int id, const QString &title)> open;
};

void setQuickAccessTools(QuickAccessTools tools);

QList<QuickAccessTool> quickAccessToolList();
// The row with that id; id -1 when the catalogue has none.
QuickAccessTool quickAccessToolInfo(int id);
bool openQuickAccessTool(int id, const QString &title);
