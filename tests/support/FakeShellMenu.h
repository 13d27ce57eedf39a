#pragma once

// A menu object for the host's tests: fixed entries with verbs, every
// carried-out command recorded, and an optional gate that holds the build
// (as a handler that hangs) until the test opens it.

#include "desktop/contextmenu/ShellMenuObject.h"
#include "desktop/contextmenu/ShellMenuPrimitives.h"
#include "desktop/contextmenu/SysContextMenu.h"

#include <QTest>

#include <QList>
#include <QStringList>

#include <functional>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

struct MenuGate
{
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    std::atomic<int> entered{0};

    void wait()
    {
        ++entered;
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return open; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
};

struct FakeMenuLog
{
    std::mutex mutex;
    std::vector<unsigned> invoked;
    QStringList builtFor;
    std::atomic<int> destroyed{0};

    std::vector<unsigned> invokedNow()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return invoked;
    }
};

class FakeShellMenu : public ShellMenuObject
{
public:
    struct Entry
    {
        unsigned offset;
        QString text;
        QString verb;
    };

    FakeShellMenu(std::vector<Entry> entries, std::shared_ptr<FakeMenuLog> log)
        : m_entries(std::move(entries))
        , m_log(std::move(log))
    {}
    ~FakeShellMenu() override { ++m_log->destroyed; }

    int queryMenu(platform::MenuModel &menu, unsigned index, unsigned firstId, unsigned, std::uint32_t) override
    {
        unsigned highest = 0;
        for (const Entry &e : m_entries) {
            if (e.text.isEmpty())
                menu.insertSeparator(index++);
            else
                menu.insertCommand(index++, firstId + e.offset, e.text.toStdString());
            highest = std::max(highest, e.offset + 1);
        }
        return int(highest);
    }
    QString verbFor(unsigned offset) const override
    {
        for (const Entry &e : m_entries) {
            if (e.offset == offset && !e.text.isEmpty())
                return e.verb;
        }
        return QString();
    }
    bool invoke(unsigned offset, const ShellInvokeInfo &) override
    {
        std::lock_guard<std::mutex> lock(m_log->mutex);
        m_log->invoked.push_back(offset);
        return true;
    }

private:
    std::vector<Entry> m_entries;
    std::shared_ptr<FakeMenuLog> m_log;
};

// The standard entries: 0 open, 1 copy, 2 delete, 3 rename, 4 properties.
inline std::vector<FakeShellMenu::Entry> standardEntries()
{
    return {{0, QStringLiteral("打开(&O)"), QStringLiteral("open")},
            {1, QStringLiteral("复制(&C)"), QStringLiteral("Copy")},
            {2, QStringLiteral("删除(&D)"), QStringLiteral("delete")},
            {3, QStringLiteral("重命名(&M)"), QStringLiteral("rename")},
            {4, QStringLiteral("属性(&R)"), QStringLiteral("properties")}};
}

// Ends a test's held build (opening its gate) and waits until the build
// slot is free, then restores the default builder and the shown menu.
inline void endMenuSeams(const std::shared_ptr<MenuGate> &gate)
{
    if (gate)
        gate->release();
    QTRY_VERIFY_WITH_TIMEOUT(!SysContextMenu::isBuildRunning(), 5000);
    SysContextMenu::setItemMenuBuilderForTests({});
    ShellMenuPrimitives::setMenuTrackerForTests({});
}

// Stands in for the shown menu: records its top-level commands (and every
// command's text with its popups' texts before it, "新建(&W)/文件夹(&F)") and
// chooses the first command whose text (or popup path) starts with
// `choose`; an empty `choose` dismisses the menu.
struct Tracker
{
    QStringList shownTexts;
    QList<unsigned> shownIds;
    QStringList allTexts;
    QStringList disabledTexts;
    int shows = 0;
    QString choose;
    std::function<void()> whileShown;

    unsigned operator()(const platform::MenuModel &menu)
    {
        ++shows;
        shownTexts.clear();
        shownIds.clear();
        allTexts.clear();
        disabledTexts.clear();
        unsigned chosen = 0;
        walk(menu, QString(), true, &chosen);
        if (whileShown)
            whileShown();
        return chosen;
    }

private:
    void walk(const platform::MenuModel &menu, const QString &prefix, bool top, unsigned *chosen)
    {
        for (std::size_t i = 0; i < menu.count(); ++i) {
            const auto &item = menu.item(i);
            const QString text = prefix + QString::fromStdString(item.text);
            if (item.kind == platform::MenuModel::Kind::Popup && item.popup) {
                walk(*item.popup, text + QLatin1Char('/'), false, chosen);
                continue;
            }
            if (item.kind != platform::MenuModel::Kind::Command)
                continue;
            if (top) {
                shownTexts << text;
                shownIds << item.commandId;
            }
            allTexts << text;
            if (!item.enabled)
                disabledTexts << text;
            if (!*chosen && !choose.isEmpty() && text.startsWith(choose))
                *chosen = item.commandId;
        }
    }
};

} // namespace testsupport
