#include "todo/views/TodoViewIcons.h"

#include "widgets/SvgTint.h"

namespace {

void loadTinted(QImageHelper &sheet, const char *path, const QColor &color, int rows, int columns)
{
    sheet.loadSvgData(tintSvg(QString::fromLatin1(path), color).toUtf8(), rows, columns);
}

} // namespace

void TodoViewIcons::retint(const QColor &color)
{
    tint = color;
    loadTinted(expand, ":/Img/res/colorsvg/icon-tree-expand.svg", color, 4, 2);
    loadTinted(add, ":/Img/res/colorsvg/icon-tree-add.svg", color, 4, 1);
    loadTinted(toolbar, ":/Img/res/colorsvg/icon-todo-toolbar.svg", color, 4, 6);
    loadTinted(check, ":/Img/res/colorsvg/icon-todo-check.svg", color, 4, 2);
}

TodoViewIcons &todoViewIcons()
{
    // The set is never deleted, so no image is destroyed at exit after the application object has
    // gone.
    static TodoViewIcons *icons = [] {
        auto *set = new TodoViewIcons;
        set->retint(Qt::white);
        // The light-background check box of the preview popup: rows are the
        // states, columns open, partial, done, done and disabled.
        set->checkInvert.load(QStringLiteral(":/Img/res/icon_todo_checkbox.svg"), 4, 4);
        set->priority.load(QStringLiteral(":/Img/res/icon_priority.svg"), 3, 1);
        return set;
    }();
    return *icons;
}
