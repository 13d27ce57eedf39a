#pragma once

// The shell's own menu objects, with the verbs a file manager offers:
//
// ShellItemVerbs, the menu of selected items of one folder:
//   打开 "open" (as a double click: programs run), 打开方式 (the applications that declare the item's MIME
//   type) "openwith", 剪切 "cut", 复制 "copy", 粘贴 "paste" (one folder
//   selected), 创建快捷方式 "link", 删除 "delete", 重命名 "rename" (one item,
//   when the caller renames in place), 属性 "properties".
// ShellSpecialVerbs, the menu of a shell namespace item (回收站, 此电脑):
//   打开 "open", then at offsets 16-18 创建快捷方式, 删除, 重命名 (the entries
//   the cards hide), 属性 "properties".
// ShellBackgroundVerbs, the menu of a folder's empty space:
//   粘贴 "paste" and 粘贴快捷方式 "pastelink" (greyed without files on the
//   clipboard), 新建 with 文件夹 "newfolder", 文本文档 "newtext" and one
//   entry "newtemplate" per file of the user's templates folder, 属性
//   "properties".
//
// 属性 shows the file manager's properties window, or, where none answers,
// a box with the name, type, location, size and time.
// New items are named as the file manager names them: "新建文件夹",
// "新建文本文档.txt", "新建 <template>", with " (2)", " (3)"... when taken;
// links as "<name> - 快捷方式". Building reads files only (any thread); the
// background menu also reads the clipboard, so it is built on the GUI thread.

#include "ShellMenuObject.h"

#include "platform/desktopapps.h"
#include "platform/fileicons.h"

#include <QStringList>

// The first free name in `folder` for `stem` + `suffix`: the plain name,
// else "stem (n)suffix" from n = 2. `suffix` includes its dot.
QString freshItemName(const QString &folder, const QString &stem, const QString &suffix = QString());

class ShellItemVerbs : public ShellMenuObject
{
public:
    // `paths`: existing items of one folder, native separators.
    explicit ShellItemVerbs(const QStringList &paths);

    int queryMenu(platform::MenuModel &menu, unsigned index, unsigned firstId, unsigned lastId,
                  std::uint32_t flags) override;
    QString verbFor(unsigned offset) const override;
    bool invoke(unsigned offset, const ShellInvokeInfo &info) override;

    enum Offset : unsigned { Open = 0, Cut, Copy, Paste, Link, Delete, Rename, Properties, FirstApplication = 16 };

private:
    QStringList m_paths;
    QList<platform::DesktopApplication> m_apps;
    bool m_singleFolder = false;
};

class ShellSpecialVerbs : public ShellMenuObject
{
public:
    explicit ShellSpecialVerbs(platform::SpecialItem item)
        : m_item(item)
    {}

    int queryMenu(platform::MenuModel &menu, unsigned index, unsigned firstId, unsigned lastId,
                  std::uint32_t flags) override;
    QString verbFor(unsigned offset) const override;
    bool invoke(unsigned offset, const ShellInvokeInfo &info) override;

    enum Offset : unsigned { Open = 0, Link = 16, Delete = 17, Rename = 18, Properties = 19 };

private:
    platform::SpecialItem m_item;
};

class ShellBackgroundVerbs : public ShellMenuObject
{
public:
    explicit ShellBackgroundVerbs(const QString &folder);

    int queryMenu(platform::MenuModel &menu, unsigned index, unsigned firstId, unsigned lastId,
                  std::uint32_t flags) override;
    QString verbFor(unsigned offset) const override;
    bool invoke(unsigned offset, const ShellInvokeInfo &info) override;

    enum Offset : unsigned { Paste = 0, PasteLink, NewFolder, NewText, Properties, FirstTemplate = 8 };
    static constexpr int kMaxTemplates = 64;

    // The paths a paste or a new item created (for tests and callers).
    const QStringList &created() const { return m_created; }

private:
    QString m_folder;
    QStringList m_templates;
    QStringList m_created;
};

// Makes "<name> - 快捷方式" links in `folder` to each of `targets`; returns
// the links made.
QStringList createShortcuts(const QStringList &targets, const QString &folder);
// Copies (or, with `move`, moves) `paths` into `folder` on a worker thread.
void pasteFilesInto(const QStringList &paths, const QString &folder, bool move);
