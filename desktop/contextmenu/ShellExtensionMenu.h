#pragma once

// The entries that registered folder-background menu extensions add to a
// folder's background menu (among them the suite's own, NorvoMenu): each
// handler library is loaded from the path it registered, asked for its
// class's handler, initialised with the folder and queried into the menu;
// a chosen entry goes back to it. One class is blocked
// (isBlockedHandlerClass) and is never loaded.
//
// CompositeShellMenu joins several menu objects into one: each gets the
// command offsets after the ones its predecessors used.

#include "ShellMenuObject.h"

#include <QString>

#include <memory>
#include <vector>

class ContextMenuSession;
class ShellExtensionLibrary;

// The class of a shell extension known to hang menu builds,
// {57FA2D12-D22D-490A-805A-5CB48E84F12A}: never activated.
bool isBlockedHandlerClass(const QString &clsid);

class ShellExtensionMenu : public ShellMenuObject
{
public:
    // Null when the library cannot be loaded, the class is blocked or its
    // handler refuses the folder.
    static std::unique_ptr<ShellExtensionMenu> open(const QString &library, const QString &clsid,
                                                    const QString &folder);
    // One object per registered handler that opens for `folder`.
    static std::vector<std::unique_ptr<ShellMenuObject>> openRegistered(const QString &folder);
    ~ShellExtensionMenu() override;

    int queryMenu(platform::MenuModel &menu, unsigned index, unsigned firstId, unsigned lastId,
                  std::uint32_t flags) override;
    QString verbFor(unsigned offset) const override;
    bool invoke(unsigned offset, const ShellInvokeInfo &info) override;

private:
    ShellExtensionMenu() = default;

    std::unique_ptr<ShellExtensionLibrary> m_library;
    std::unique_ptr<ContextMenuSession> m_session;
};

class CompositeShellMenu : public ShellMenuObject
{
public:
    void add(std::unique_ptr<ShellMenuObject> part);
    bool isEmpty() const { return m_parts.empty(); }

    // A part that fails is left out; -1 only when every part failed.
    int queryMenu(platform::MenuModel &menu, unsigned index, unsigned firstId, unsigned lastId,
                  std::uint32_t flags) override;
    QString verbFor(unsigned offset) const override;
    bool invoke(unsigned offset, const ShellInvokeInfo &info) override;

private:
    struct Part
    {
        std::unique_ptr<ShellMenuObject> object;
        unsigned base = 0;
        unsigned count = 0;
    };
    const Part *partFor(unsigned offset) const;

    std::vector<Part> m_parts;
};
