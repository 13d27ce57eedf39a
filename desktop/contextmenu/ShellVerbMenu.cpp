/*
 * Implements the built-in menus for selected items, for special shell items and for a folder's
 * background. In each of them queryMenu, verbFor and invoke share one set of offsets: an entry
 * gets the id firstId + offset, and the same offset later selects its verb and its action.
 * Applications and templates are numbered after a first offset by their position in a list that
 * the constructor fills, so a chosen number still means the same entry when it is invoked. The
 * helpers above the classes pick unused names, make links and start pastes in the background.
 */
#include "ShellVerbMenu.h"
#include "ContextMenuLog.h"

#include "core/FileOperations.h"
#include "core/SystemUtils.h"
#include "core/Tasks/QTaskMoveFiles.h"
#include "platform/base/trash.h"
#include "platform/fileclipboard.h"
#include "platform/shell.h"
#include "widgets/frameless/MessageDialog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QWidget>

namespace {

constexpr int kInformationBox = 0x40;

// Inserts a command and returns the position after it.
unsigned addCommand(platform::MenuModel &menu, unsigned at, unsigned id, const QString &text, bool enabled = true)
{
    menu.insertCommand(at, id, text.toStdString());
    // The state is set by position, so the entry must already have been inserted at `at`.
    if (!enabled)
        menu.setItemEnabled(at, false);
    return at + 1;
}

unsigned addSeparator(platform::MenuModel &menu, unsigned at)
{
    menu.insertSeparator(at);
    return at + 1;
}

// "1.5 MB" and the like.
QString sizeText(qint64 bytes)
{
    // The locale is fixed so that the text matches the Chinese labels on any system. The
    // traditional format divides by 1024: 1572864 bytes are shown as 1.5 MB.
    const QLocale locale(QLocale::Chinese, QLocale::China);
    return locale.formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

// The properties of `paths` in a message box, where no file manager shows
// its own window.
bool showPropertiesBox(QWidget *owner, const QStringList &paths)
{
    // The message box is only the fallback; the result is true either way.
    if (platform::showItemProperties(paths))
        return true;
    QStringList lines;
    if (paths.size() == 1) {
        const QFileInfo fi(paths.first());
        const QMimeDatabase db;
        lines << QStringLiteral("名称：%1").arg(fi.fileName())
              << QStringLiteral("类型：%1")
                     .arg(fi.isDir() ? QStringLiteral("文件夹") : db.mimeTypeForFile(fi).comment())
              << QStringLiteral("位置：%1").arg(QDir::toNativeSeparators(fi.absolutePath()));
        if (!fi.isDir())
            lines << QStringLiteral("大小：%1（%2 字节）").arg(sizeText(fi.size())).arg(fi.size());
        lines
            << QStringLiteral("修改时间：%1").arg(fi.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    } else {
        // Folders add 0 to the total because their contents are not walked, which is why the label
        // speaks of file sizes. The location shown is that of the first path.
        qint64 total = 0;
        for (const QString &path : paths)
            total += QFileInfo(path).isDir() ? 0 : QFileInfo(path).size();
        lines << QStringLiteral("%1 个项目").arg(paths.size())
              << QStringLiteral("位置：%1").arg(QDir::toNativeSeparators(QFileInfo(paths.first()).absolutePath()))
              << QStringLiteral("文件大小合计：%1").arg(sizeText(total));
    }
    MessageDialog::showMessage(owner, lines.join(QLatin1Char('\n')), QStringLiteral("属性"), kInformationBox,
                               QStringLiteral("确定"));
    return true;
}

quintptr windowOf(const ShellInvokeInfo &info)
{
    return info.owner ? quintptr(info.owner->window()->winId()) : 0;
}

} // namespace

// Tries the plain name, then numbers from 2 upwards: with "a.txt" and "a (2).txt" present the
// result is "a (3).txt". The name is only free at the moment of the check, so callers still have
// to handle a failed creation.
QString freshItemName(const QString &folder, const QString &stem, const QString &suffix)
{
    const QDir dir(folder);
    const QString plain = stem + suffix;
    // exists() follows links and is false for a dangling one, so the link test is needed to see
    // that the name is taken.
    if (!QFileInfo::exists(dir.filePath(plain)) && !QFileInfo(dir.filePath(plain)).isSymLink())
        return plain;
    for (int n = 2;; ++n) {
        const QString name = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(suffix);
        const QFileInfo fi(dir.filePath(name));
        if (!fi.exists() && !fi.isSymLink())
            return name;
    }
}

// Returns only the links that were made, so a caller can compare the count with the targets to
// notice failures. No suffix is passed on, so a second link to a.txt ends in "(2)" after the whole
// name.
QStringList createShortcuts(const QStringList &targets, const QString &folder)
{
    QStringList made;
    for (const QString &target : targets) {
        const QFileInfo fi(target);
        const QString base = fi.fileName().isEmpty() ? fi.absoluteFilePath() : fi.fileName();
        const QString link = QDir(folder).filePath(freshItemName(folder, base + QStringLiteral(" - 快捷方式")));
        // The absolute target keeps the link valid whatever folder it is placed in.
        if (QFile::link(fi.absoluteFilePath(), link))
            made.append(QDir::toNativeSeparators(link));
        else
            qCWarning(lcContextMenu) << "cannot make the shortcut" << link;
    }
    return made;
}

// Only starts the work and returns; the files are copied or moved on the task's own thread.
// Nothing is started for an empty list or a target that is not a folder.
void pasteFilesInto(const QStringList &paths, const QString &folder, bool move)
{
    if (paths.isEmpty() || !QFileInfo(folder).isDir())
        return;
    // The first argument is true for a copy, hence the negation.
    auto *task = new QTaskMoveFiles(!move, paths, folder);
    QObject::connect(task, &QTaskMoveFiles::sigMoveFinished, task, [folder](bool failed, const QStringList &) {
        if (failed)
            qCWarning(lcContextMenu) << "pasting into" << folder << "left items behind";
    });
    // The task deletes itself once its thread has finished, since a QThread must not be destroyed
    // while it runs. Nobody else owns it.
    QObject::connect(task, &QThread::finished, task, &QObject::deleteLater);
    task->start();
}

// --- items -----------------------------------------------------------------------------

ShellItemVerbs::ShellItemVerbs(const QStringList &paths)
    : m_paths(paths)
{
    // Only a single item gets a list of applications or can count as a folder. For several items
    // the open-with submenu and the paste entry are therefore missing.
    if (m_paths.size() == 1) {
        const QFileInfo fi(m_paths.first());
        m_singleFolder = fi.isDir();
        const QMimeDatabase db;
        m_apps = platform::applicationsForMimeType(db.mimeTypeForFile(fi).name(), 24);
    }
}

int ShellItemVerbs::queryMenu(platform::MenuModel &menu, unsigned index, unsigned firstId, unsigned lastId,
                              std::uint32_t flags)
{
    // One past the last application's offset, which is also the value returned. With 3
    // applications it is FirstApplication + 3. It does not shrink when entries such as paste or
    // rename are left out, so offsets keep their meaning.
    const unsigned highest = FirstApplication + unsigned(m_apps.size());
    if (m_paths.isEmpty() || firstId + highest > lastId)
        return -1;
    unsigned at = index;
    at = addCommand(menu, at, firstId + Open, QStringLiteral("打开(&O)"));
    if (!m_apps.isEmpty()) {
        std::unique_ptr<platform::MenuModel> popup = menu.createPopupMenu();
        if (popup) {
            for (int i = 0; i < m_apps.size(); ++i)
                popup->insertCommand(unsigned(i), firstId + FirstApplication + unsigned(i),
                                     m_apps.at(i).name.toStdString());
            // The submenu takes one row of the parent menu, however many applications it holds.
            menu.insertPopup(at++, std::move(popup), QStringLiteral("打开方式(&H)").toStdString());
        }
    }
    at = addSeparator(menu, at);
    at = addCommand(menu, at, firstId + Cut, QStringLiteral("剪切(&T)"));
    at = addCommand(menu, at, firstId + Copy, QStringLiteral("复制(&C)"));
    if (m_singleFolder)
        at = addCommand(menu, at, firstId + Paste, QStringLiteral("粘贴(&P)"));
    at = addSeparator(menu, at);
    at = addCommand(menu, at, firstId + Link, QStringLiteral("创建快捷方式(&S)"));
    at = addCommand(menu, at, firstId + Delete, QStringLiteral("删除(&D)"));
    // Renaming happens in place at the caller, so the entry needs the caller's flag and exactly
    // one item.
    if ((flags & ShellMenuFlags::CanRename) && m_paths.size() == 1)
        at = addCommand(menu, at, firstId + Rename, QStringLiteral("重命名(&M)"));
    at = addSeparator(menu, at);
    addCommand(menu, at, firstId + Properties, QStringLiteral("属性(&R)"));
    return int(highest);
}

QString ShellItemVerbs::verbFor(unsigned offset) const
{
    switch (offset) {
    case Open: return QStringLiteral("open");
    case Cut: return QStringLiteral("cut");
    case Copy: return QStringLiteral("copy");
    case Paste: return QStringLiteral("paste");
    case Link: return QStringLiteral("link");
    case Delete: return QStringLiteral("delete");
    case Rename: return QStringLiteral("rename");
    case Properties: return QStringLiteral("properties");
    default: break;
    }
    // All applications share one verb; only the offset tells which of them was chosen.
    return offset >= FirstApplication && offset < FirstApplication + unsigned(m_apps.size())
               ? QStringLiteral("openwith")
               : QString();
}

bool ShellItemVerbs::invoke(unsigned offset, const ShellInvokeInfo &info)
{
    switch (offset) {
    case Open: {
        // As a double click: programs and launchers run, documents open.
        bool ok = true;
        // The call stands before `&& ok`, so the remaining items are still opened after one has
        // failed.
        for (const QString &path : m_paths)
            ok = shellExecute(path) == ShellExecuteOk && ok;
        return ok;
    }
    case Cut:
    case Copy:
        return platform::setClipboardFiles(m_paths, offset == Cut ? platform::FileTransferMode::Move
                                                                  : platform::FileTransferMode::Copy);
    // The clipboard is read now rather than at menu build, because it may have changed while the
    // menu was open. True means that the paste was started, not that it has finished.
    case Paste: {
        const platform::ClipboardFiles files = platform::clipboardFiles();
        if (files.paths.isEmpty() || !m_singleFolder)
            return false;
        pasteFilesInto(files.paths, m_paths.first(), files.mode == platform::FileTransferMode::Move);
        return true;
    }
    case Link: {
        const QString folder = QFileInfo(m_paths.first()).absolutePath();
        // Succeeds only when every item got its link; links already made stay in place after a
        // failure.
        return createShortcuts(m_paths, folder).size() == m_paths.size();
    }
    // Any result other than RecycleSucceeded counts as not carried out.
    case Delete: return recycleFiles(m_paths, RecycleConfirm, windowOf(info)) == RecycleSucceeded;
    case Properties: return showPropertiesBox(info.owner, m_paths);
    default: break;
    }
    if (offset >= FirstApplication && offset < FirstApplication + unsigned(m_apps.size()))
        return platform::shellOpenWith(m_apps.at(int(offset - FirstApplication)).entryPath, m_paths);
    return false;
}

// --- shell namespace items ---------------------------------------------------------------

int ShellSpecialVerbs::queryMenu(platform::MenuModel &menu, unsigned index, unsigned firstId, unsigned lastId,
                                 std::uint32_t)
{
    // Equivalent to requiring that firstId plus the returned Properties + 1 does not exceed
    // lastId, the same bound as in the item menu.
    if (m_item == platform::SpecialItem::None || firstId + Properties >= lastId)
        return -1;
    unsigned at = index;
    at = addCommand(menu, at, firstId + Open, QStringLiteral("打开(&O)"));
    at = addSeparator(menu, at);
    at = addCommand(menu, at, firstId + Link, QStringLiteral("创建快捷方式(&S)"));
    at = addCommand(menu, at, firstId + Delete, QStringLiteral("删除(&D)"));
    at = addCommand(menu, at, firstId + Rename, QStringLiteral("重命名(&M)"));
    at = addSeparator(menu, at);
    addCommand(menu, at, firstId + Properties, QStringLiteral("属性(&R)"));
    return int(Properties + 1);
}

QString ShellSpecialVerbs::verbFor(unsigned offset) const
{
    switch (offset) {
    case Open: return QStringLiteral("open");
    case Link: return QStringLiteral("link");
    case Delete: return QStringLiteral("delete");
    case Rename: return QStringLiteral("rename");
    case Properties: return QStringLiteral("properties");
    default: return QString();
    }
}

// Only opening and properties are carried out here. The other verbs still have names in verbFor,
// so a caller's interceptor can take them before this is reached.
bool ShellSpecialVerbs::invoke(unsigned offset, const ShellInvokeInfo &)
{
    const QString location = platform::specialItemLocation(m_item);
    switch (offset) {
    case Open: return platform::shellOpen(location);
    case Properties: return platform::showItemProperties({location});
    default:
        // A shell namespace item is neither linked, deleted nor renamed here.
        return false;
    }
}

// --- folder background --------------------------------------------------------------------

ShellBackgroundVerbs::ShellBackgroundVerbs(const QString &folder)
    : m_folder(folder)
{
    // The templates are listed once, by name without regard to case, and stay fixed for this
    // object's life. Files added to the folder later appear only in a newly built object.
    const QString templates = platform::templatesFolder();
    if (templates.isEmpty())
        return;
    const QFileInfoList files =
        QDir(templates).entryInfoList(QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &fi : files) {
        // Beyond the limit the files that sort last are left out.
        if (m_templates.size() >= kMaxTemplates)
            break;
        m_templates.append(fi.absoluteFilePath());
    }
}

int ShellBackgroundVerbs::queryMenu(platform::MenuModel &menu, unsigned index, unsigned firstId, unsigned lastId,
                                    std::uint32_t)
{
    // One past the last template's offset; without templates it is FirstTemplate itself.
    const unsigned highest = FirstTemplate + unsigned(m_templates.size());
    if (firstId + highest > lastId)
        return -1;
    // Decides only whether the two paste entries are enabled. invoke reads the clipboard again and
    // copes with finding it empty.
    const bool canPaste = !platform::clipboardFiles().paths.isEmpty();
    unsigned at = index;
    at = addCommand(menu, at, firstId + Paste, QStringLiteral("粘贴(&P)"), canPaste);
    at = addCommand(menu, at, firstId + PasteLink, QStringLiteral("粘贴快捷方式(&S)"), canPaste);
    at = addSeparator(menu, at);
    std::unique_ptr<platform::MenuModel> popup = menu.createPopupMenu();
    if (popup) {
        // Rows in the submenu count from 0 on their own, while the command ids come from the same
        // range as those of the parent menu.
        unsigned p = 0;
        p = addCommand(*popup, p, firstId + NewFolder, QStringLiteral("文件夹(&F)"));
        p = addSeparator(*popup, p);
        p = addCommand(*popup, p, firstId + NewText, QStringLiteral("文本文档"));
        for (int i = 0; i < m_templates.size(); ++i)
            p = addCommand(*popup, p, firstId + FirstTemplate + unsigned(i),
                           QFileInfo(m_templates.at(i)).completeBaseName());
        menu.insertPopup(at++, std::move(popup), QStringLiteral("新建(&W)").toStdString());
        at = addSeparator(menu, at);
    }
    addCommand(menu, at, firstId + Properties, QStringLiteral("属性(&R)"));
    return int(highest);
}

QString ShellBackgroundVerbs::verbFor(unsigned offset) const
{
    switch (offset) {
    case Paste: return QStringLiteral("paste");
    case PasteLink: return QStringLiteral("pastelink");
    case NewFolder: return QStringLiteral("newfolder");
    case NewText: return QStringLiteral("newtext");
    case Properties: return QStringLiteral("properties");
    default: break;
    }
    // As with applications, the templates share one verb and differ by offset.
    return offset >= FirstTemplate && offset < FirstTemplate + unsigned(m_templates.size())
               ? QStringLiteral("newtemplate")
               : QString();
}

bool ShellBackgroundVerbs::invoke(unsigned offset, const ShellInvokeInfo &info)
{
    const QDir dir(m_folder);
    switch (offset) {
    case Paste: {
        const platform::ClipboardFiles files = platform::clipboardFiles();
        // An empty list is ignored by pasteFilesInto, and the result below then reports false.
        // Pasted files are not added to m_created, as the task is still running at this point.
        pasteFilesInto(files.paths, m_folder, files.mode == platform::FileTransferMode::Move);
        return !files.paths.isEmpty();
    }
    case PasteLink: {
        const QStringList files = platform::clipboardFiles().paths;
        // m_created gathers the native paths of what this object has made and keeps growing over
        // several calls. The result tells only whether the clipboard held files; links that fail
        // are logged by createShortcuts.
        m_created += createShortcuts(files, m_folder);
        return !files.isEmpty();
    }
    case NewFolder: {
        const QString path = dir.filePath(freshItemName(m_folder, QStringLiteral("新建文件夹")));
        // mkdir fails for a name that already exists, so a folder that appeared since the check is
        // reported as a failure and not taken for the new one.
        if (!QDir().mkdir(path)) {
            qCWarning(lcContextMenu) << "cannot create the folder" << path;
            return false;
        }
        m_created.append(QDir::toNativeSeparators(path));
        return true;
    }
    case NewText: {
        // NewOnly: a file that appeared under the name meanwhile is never
        // replaced.
        QFile file(dir.filePath(freshItemName(m_folder, QStringLiteral("新建文本文档"), QStringLiteral(".txt"))));
        // Nothing is written: opening creates the empty document, and the destructor of `file`
        // closes it.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            qCWarning(lcContextMenu) << "cannot create" << file.fileName() << file.errorString();
            return false;
        }
        m_created.append(QDir::toNativeSeparators(file.fileName()));
        return true;
    }
    case Properties: return showPropertiesBox(info.owner, {m_folder});
    default: break;
    }
    // Offsets outside the template list are refused before they are used as an index.
    if (offset < FirstTemplate || offset >= FirstTemplate + unsigned(m_templates.size()))
        return false;
    const QFileInfo source(m_templates.at(int(offset - FirstTemplate)));
    // The name is split at its last dot so that a number goes before the suffix: "a.b.txt" becomes
    // "新建 a.b.txt" and then "新建 a.b (2).txt". A template without a suffix gets no dot.
    const QString suffix = source.suffix().isEmpty() ? QString() : QLatin1Char('.') + source.suffix();
    const QString target =
        dir.filePath(freshItemName(m_folder, QStringLiteral("新建 ") + source.completeBaseName(), suffix));
    QString error;
    if (!platform::copyItem(source.absoluteFilePath(), target, &error)) {
        qCWarning(lcContextMenu) << "cannot create" << target << error;
        return false;
    }
    // Recorded only after the copy has succeeded, so m_created does not list a failed target.
    m_created.append(QDir::toNativeSeparators(target));
    return true;
}
