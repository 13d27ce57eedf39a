/*
 * Turns registered handler libraries into menu objects and joins several such objects into one.
 * Opening goes through the library, its class object and a session on the folder, and a failure at
 * any step yields no object. Queries, verbs and invocations are then passed on to the session. The
 * composite records during queryMenu which offsets each part used, and verbFor and invoke rely on
 * that record, so the query has to come first.
 */
#include "ShellExtensionMenu.h"
#include "ContextMenuLog.h"

#include "shellext/host/ContextMenuSession.h"
#include "shellext/host/RegisteredMenuHandlers.h"
#include "shellext/host/ShellExtensionLibrary.h"

#include <QDir>
#include <QFile>

bool isBlockedHandlerClass(const QString &clsid)
{
    static const QString kBlocked[] = {QStringLiteral("{57FA2D12-D22D-490A-805A-5CB48E84F12A}")};
    for (const QString &blocked : kBlocked) {
        // The hexadecimal digits of a class id may be written in either case and still name the
        // same class.
        if (clsid.compare(blocked, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

std::unique_ptr<ShellExtensionMenu> ShellExtensionMenu::open(const QString &library, const QString &clsid,
                                                             const QString &folder)
{
    platform::CLSID id;
    // Both tests come before the library is touched, so a blocked or malformed class id never
    // causes a load.
    if (isBlockedHandlerClass(clsid) || !platform::guidFromString(clsid.toLatin1().constData(), &id))
        return nullptr;
    // The constructor is private, which rules out std::make_unique here.
    std::unique_ptr<ShellExtensionMenu> menu(new ShellExtensionMenu);
    menu->m_library = std::make_unique<ShellExtensionLibrary>(library);
    if (!menu->m_library->load() || !menu->m_library->getClassObject()) {
        qCWarning(lcContextMenu) << "menu extension" << library << "not loaded:" << menu->m_library->errorString();
        return nullptr;
    }
    menu->m_session = std::make_unique<ContextMenuSession>();
    const platform::HRESULT hr =
        menu->m_session->open(menu->m_library->getClassObject(), id,
                              QFile::encodeName(QDir::fromNativeSeparators(folder)).toStdString());
    if (platform::FAILED(hr)) {
        qCWarning(lcContextMenu).noquote()
            << "menu extension" << library << "refused the folder, HRESULT=" << hresultText(hr);
        return nullptr;
    }
    return menu;
}

std::vector<std::unique_ptr<ShellMenuObject>> ShellExtensionMenu::openRegistered(const QString &folder)
{
    std::vector<std::unique_ptr<ShellMenuObject>> menus;
    for (const RegisteredMenuHandler &handler : registeredBackgroundMenuHandlers()) {
        // A handler that does not open is skipped and the others are still tried, so the result
        // may be empty.
        if (std::unique_ptr<ShellExtensionMenu> menu = open(handler.library, handler.clsid, folder))
            menus.push_back(std::move(menu));
    }
    return menus;
}

ShellExtensionMenu::~ShellExtensionMenu()
{
    // The handler goes before its library.
    m_session.reset();
    m_library.reset();
}

int ShellExtensionMenu::queryMenu(platform::MenuModel &menu, unsigned index, unsigned firstId, unsigned lastId,
                                  std::uint32_t flags)
{
    // The contract's flags: a folder-background menu is a normal one.
    const std::uint32_t handlerFlags =
        flags & ShellMenuFlags::ExtendedVerbs ? platform::CMF_EXTENDEDVERBS : platform::CMF_NORMAL;
    const platform::HRESULT hr = m_session->query(&menu, index, firstId, lastId, handlerFlags);
    if (platform::FAILED(hr))
        return -1;
    // By the QueryContextMenu contract the low word of a success code is one more than the highest
    // offset used: 0x00000003 means offsets up to 2 and gives 3.
    return int(hr & 0xFFFF);
}

QString ShellExtensionMenu::verbFor(unsigned offset) const
{
    return QString::fromStdString(m_session->verb(std::uint16_t(offset)));
}

bool ShellExtensionMenu::invoke(unsigned offset, const ShellInvokeInfo &info)
{
    return platform::SUCCEEDED(m_session->invoke(
        std::uint16_t(offset), QFile::encodeName(QDir::fromNativeSeparators(info.directory)).toStdString()));
}

// --- composite ----------------------------------------------------------------------------

void CompositeShellMenu::add(std::unique_ptr<ShellMenuObject> part)
{
    if (part)
        m_parts.push_back({std::move(part), 0, 0});
}

// Ids and rows advance separately, since separators take a row but no id. If the first part
// returns 3 and inserts 4 rows, the second starts at firstId + 3 and index + 4 with base 3, so
// offset 4 later reaches it as its own offset 1.
int CompositeShellMenu::queryMenu(platform::MenuModel &menu, unsigned index, unsigned firstId, unsigned lastId,
                                  std::uint32_t flags)
{
    unsigned used = 0;
    bool any = false;
    for (Part &part : m_parts) {
        const std::size_t before = menu.count();
        part.base = used;
        const int count = part.object->queryMenu(menu, index, firstId + used, lastId, flags);
        // With a count of 0 partFor never picks the failed part, although the next part gets the
        // same base.
        if (count < 0) {
            part.count = 0;
            continue;
        }
        any = true;
        part.count = unsigned(count);
        used += part.count;
        index += unsigned(menu.count() - before);
    }
    // A part that succeeds with no entries still counts as success and gives 0; a composite
    // without parts gives -1.
    return any ? int(used) : -1;
}

const CompositeShellMenu::Part *CompositeShellMenu::partFor(unsigned offset) const
{
    for (const Part &part : m_parts) {
        // The range is half open: base 3 and count 2 cover the offsets 3 and 4.
        if (offset >= part.base && offset < part.base + part.count)
            return &part;
    }
    return nullptr;
}

QString CompositeShellMenu::verbFor(unsigned offset) const
{
    const Part *part = partFor(offset);
    return part ? part->object->verbFor(offset - part->base) : QString();
}

bool CompositeShellMenu::invoke(unsigned offset, const ShellInvokeInfo &info)
{
    const Part *part = partFor(offset);
    return part && part->object->invoke(offset - part->base, info);
}
