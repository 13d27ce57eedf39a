/*
 * Takes a menu from its built model to the command carried out. trackMenu asks the handler to fill
 * the model, and trackAndInvoke hides the listed entries, adds the open-path entry, shows the menu
 * and acts on the chosen id. Command ids are the first id plus the handler's offset, so that first
 * id must be the one the model was built with. The display step either goes to a tracker set for
 * tests or converts the model into popup widgets and waits for them to close.
 */
#include "ShellMenuPrimitives.h"
#include "ContextMenuLog.h"

#include "platform/shell.h"
#include "widgets/menu/FacileMenu.h"
#include "widgets/menu/FacileMenuItem.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <mutex>

namespace ShellMenuPrimitives {

namespace {

// Guards g_tracker, which one thread may replace while another is about to show a menu.
std::mutex g_trackerMutex;
MenuTracker g_tracker;

// A menu bitmap (0xAARRGGBB, premultiplied, rows from the top) as an icon.
QIcon iconOf(const platform::MenuBitmap &bitmap)
{
    QImage image(bitmap.width, bitmap.height, QImage::Format_ARGB32_Premultiplied);
    // A pixel buffer smaller than the stated size gives a null icon instead of a read past its
    // end; a 16 by 16 bitmap needs 256 values.
    if (bitmap.pixels.size() < std::size_t(bitmap.width) * std::size_t(bitmap.height))
        return QIcon();
    for (int y = 0; y < bitmap.height; ++y)
        std::copy_n(bitmap.pixels.data() + std::size_t(y) * std::size_t(bitmap.width), bitmap.width,
                    reinterpret_cast<std::uint32_t *>(image.scanLine(y)));
    return QIcon(QPixmap::fromImage(image));
}

// Submenus are filled by recursion and share one `chosen`, so a click at any depth reports to the
// same place. The callbacks hold it by shared pointer, which keeps it alive for as long as a row
// can still call them.
void fillMenu(FacileMenu *target, const platform::MenuModel &model, const std::shared_ptr<unsigned> &chosen)
{
    for (std::size_t i = 0; i < model.count(); ++i) {
        const platform::MenuModel::Item &item = model.item(i);
        const QString text = QString::fromStdString(item.text);
        switch (item.kind) {
        case platform::MenuModel::Kind::Separator: target->addSeparator(); break;
        case platform::MenuModel::Kind::Command: {
            const unsigned id = item.commandId;
            const auto choose = [chosen, id] { *chosen = id; };
            FacileMenuItem *row = item.uncheckedBitmap.isNull()
                                      ? target->addTextAction(text, choose)
                                      : target->addAction(iconOf(item.uncheckedBitmap), text, choose);
            if (row && !item.enabled)
                row->setDisabled(true);
            break;
        }
        case platform::MenuModel::Kind::Popup:
            // A submenu without entries gets no row. This also drops one that hideIn has emptied.
            if (item.popup && item.popup->count() > 0)
                fillMenu(target->addTextMenu(text), *item.popup, chosen);
            break;
        }
    }
}

// The logical point of a physical one, on the screen that holds it.
QPoint logicalPoint(const QPoint &physical)
{
    // Only a screen's size is scaled, not its origin. With a ratio of 2 and an origin of (1920,
    // 0), the physical point (2120, 100) lies (200, 100) into the screen and becomes (2020, 50).
    for (QScreen *screen : QGuiApplication::screens()) {
        const qreal ratio = screen->devicePixelRatio();
        const QRect g = screen->geometry();
        const QRect physicalGeometry(g.topLeft(), g.size() * ratio);
        if (physicalGeometry.contains(physical))
            return g.topLeft() + (physical - g.topLeft()) / ratio;
    }
    // A point outside all screens is scaled by the application's ratio.
    return physical / qApp->devicePixelRatio();
}

unsigned popupMenu(const platform::MenuModel &menu, QWidget *owner, const QPoint &physicalPoint)
{
    auto chosen = std::make_shared<unsigned>(0);
    QPointer<FacileMenu> popup = new FacileMenu(owner);
    fillMenu(popup, menu, chosen);
    QEventLoop loop;
    QObject::connect(popup, &FacileMenu::signalHidden, &loop, &QEventLoop::quit);
    QObject::connect(popup, &QObject::destroyed, &loop, &QEventLoop::quit);
    popup->exec(logicalPoint(physicalPoint));
    // A menu that closed during exec() has already sent its signal, and a quit before loop.exec()
    // is lost, so entering the loop then would wait forever.
    if (popup && popup->isVisible())
        loop.exec();
    // The guarded pointer is null if the menu was destroyed while the loop ran, for example
    // together with its owner.
    if (popup)
        popup->deleteLater();
    return *chosen;
}

void hideIn(const QList<SysMenuExtraItem> &hidden, platform::MenuModel &menu)
{
    // Walking backwards keeps the positions still to be visited valid when an entry is removed.
    for (std::size_t i = menu.count(); i-- > 0;) {
        const platform::MenuModel::Item &item = menu.item(i);
        if (item.kind == platform::MenuModel::Kind::Popup) {
            if (item.popup)
                hideIn(hidden, *menu.popupAt(i));
            continue;
        }
        if (item.kind != platform::MenuModel::Kind::Command)
            continue;
        const QString text = QString::fromStdString(item.text);
        for (const SysMenuExtraItem &entry : hidden) {
            if (int(item.commandId) == entry.id && text.startsWith(entry.text)) {
                menu.remove(unsigned(i));
                // `item` refers to the entry just removed, so the inner loop must not test it
                // again.
                break;
            }
        }
    }
}

} // namespace

void setMenuTrackerForTests(MenuTracker tracker)
{
    std::lock_guard<std::mutex> lock(g_trackerMutex);
    g_tracker = std::move(tracker);
}

unsigned showMenu(const platform::MenuModel &menu, QWidget *owner, const QPoint &physicalPoint)
{
    MenuTracker tracker;
    {
        std::lock_guard<std::mutex> lock(g_trackerMutex);
        // The tracker is copied under the lock and called after it is released, because a menu may
        // stay open for long and the call may itself set a tracker.
        tracker = g_tracker;
    }
    return tracker ? tracker(menu, owner, physicalPoint) : popupMenu(menu, owner, physicalPoint);
}

void hideListedEntries(const ShellMenuHandler &handler, platform::MenuModel &menu)
{
    if (!handler.hidden.isEmpty())
        hideIn(handler.hidden, menu);
}

void insertOpenPathEntry(const ShellMenuHandler &handler, platform::MenuModel &menu)
{
    unsigned at = 0;
    for (std::size_t i = 0; i < menu.count(); ++i) {
        const platform::MenuModel::Item &item = menu.item(i);
        // Ids below 100 would wrap around in the unsigned subtraction, so they are excluded first.
        // The bound 32667 is kLastCommandId less kFirstIdWithOpenPath, 32767 - 100.
        if (item.kind != platform::MenuModel::Kind::Command || item.commandId < kFirstIdWithOpenPath
            || item.commandId - kFirstIdWithOpenPath > 32667)
            continue;
        if (verbForCommand(handler, item.commandId - kFirstIdWithOpenPath)
                .compare(QLatin1String("open"), Qt::CaseInsensitive)
            == 0) {
            at = unsigned(i) + 1;
            break;
        }
    }
    menu.insertCommand(at, kOpenPathId, QStringLiteral("打开路径").toStdString());
}

QString verbForCommand(const ShellMenuHandler &handler, unsigned offset)
{
    // Verbs are cut to 127 characters.
    return handler.object ? handler.object->verbFor(offset).left(127) : QString();
}

void openPathLocation(const QString &path)
{
    const QFileInfo fi(path);
    if (!fi.exists())
        return;
    if (fi.isDir())
        platform::shellOpen(fi.absoluteFilePath());
    else
        platform::openFolderAndSelect(fi.absoluteFilePath());
}

int trackMenu(ShellMenuHandler &handler, QWidget *owner, const QPoint &point, std::uint32_t flags,
              const QString &workingFolder, const QString &openPath, QString *verbOut,
              const VerbInterceptor &interceptor)
{
    if (verbOut)
        verbOut->clear();
    if (!handler.object)
        return -2;
    platform::MenuModel menu;
    const unsigned firstId = openPath.isEmpty() ? 1 : kFirstIdWithOpenPath;
    if (handler.object->queryMenu(menu, 0, firstId, kLastCommandId, flags) < 0) {
        qCWarning(lcContextMenu) << "sync QueryContextMenu failed";
        return -2;
    }
    return trackAndInvoke(handler, menu, firstId, owner, point, workingFolder, openPath, verbOut, interceptor);
}

int trackAndInvoke(ShellMenuHandler &handler, platform::MenuModel &menu, unsigned firstId, QWidget *owner,
                   const QPoint &point, const QString &workingFolder, const QString &openPath, QString *verbOut,
                   const VerbInterceptor &interceptor)
{
    if (verbOut)
        verbOut->clear();
    // Hiding comes before the insertion, so a listed entry cannot remove the open-path entry, and
    // a hidden "open" no longer attracts it.
    hideListedEntries(handler, menu);
    if (!openPath.isEmpty())
        insertOpenPathEntry(handler, menu);
    const unsigned id = showMenu(menu, owner, point);
    // Without an open path the handler's commands start at 1, so id 1 is then an ordinary command
    // and has to fall through.
    if (id == kOpenPathId && !openPath.isEmpty()) {
        openPathLocation(openPath);
        return 1;
    }
    // Dismissal gives 0, which is below either first id; this also keeps the subtraction below
    // from wrapping.
    if (id < firstId)
        return -1;
    // Lower case lets the interceptor and the comparison with "rename" use exact matches.
    const QString verb = verbForCommand(handler, id - firstId).toLower();
    if (verbOut)
        *verbOut = verb;
    // The interceptor is asked first, even for "rename". In both cases the caller gets the id and
    // the verb, and the handler is not invoked.
    if ((interceptor && interceptor(verb)) || verb == QLatin1String("rename"))
        return int(id);
    ShellInvokeInfo info;
    info.owner = owner;
    info.point = point;
    info.directory = workingFolder.isEmpty() ? QString() : QDir::toNativeSeparators(workingFolder);
    // A failed command is only logged; the returned id tells what was chosen, not whether it
    // worked.
    if (!handler.object->invoke(id - firstId, info))
        qCDebug(lcContextMenu) << "command" << id << verb << "was not carried out";
    return int(id);
}

} // namespace ShellMenuPrimitives
