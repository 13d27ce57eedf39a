/*
 * Builds the fixed list of tools, with its display texts already translated. The first call of
 * rows runs buildRows, where one lambda derives the icon path and the program path of each row
 * from short words; later calls hand out the same list. Because translation happens in that first
 * call, translators must be installed before it, and a later language change does not reach the
 * list.
 */
#include "ToolCatalog.h"

#include <QCoreApplication>

namespace {

QString tr(const char *text)
{
    // The context must equal the one in the QT_TRANSLATE_NOOP marks below, since Qt looks a text
    // up by context and source. Without a match the source text comes back.
    return QCoreApplication::translate("ToolCatalog", text);
}

QString icon(const char *word)
{
    return QStringLiteral(":/Img/res/colorsvg/tool-%1.svg").arg(QLatin1String(word));
}

QList<ToolInfo> buildRows()
{
    // The downloadable tools live below <install>/apps/<key>/, each program
    // named after its key; the tool manifest lists the same program paths.
    // Built-in tools have no key and no program.
    auto row = [](int id, const char *key, const char *iconWord, const char *name, const char *description,
                  const char *scenario, const char *background, const char *accent) {
        ToolInfo info;
        info.id = id;
        info.icon = icon(iconWord);
        info.name = tr(name);
        // A null key leaves both key and program empty. For "diskclean", arg fills both %1 places
        // and gives apps/diskclean/diskclean, without a file extension.
        if (key) {
            info.key = QLatin1String(key);
            info.program = QStringLiteral("apps/%1/%1").arg(info.key);
        }
        info.description = tr(description);
        // An empty scenario, as for ids 6 and 100, skips the lookup and stays an empty string.
        info.scenario = scenario[0] ? tr(scenario) : QString();
        info.backgroundColor = QLatin1String(background);
        info.accentColor = QLatin1String(accent);
        return info;
    };
    auto downloadable = row;
    auto builtin = [&row](int id, const char *iconWord, const char *name, const char *description,
                          const char *scenario, const char *background, const char *accent) {
        return row(id, nullptr, iconWord, name, description, scenario, background, accent);
    };

    return {
        downloadable(2, "diskclean", "broom", QT_TRANSLATE_NOOP("ToolCatalog", "磁盘清理"),
                     QT_TRANSLATE_NOOP("ToolCatalog", "清理缓存和临时文件，释放磁盘空间"),
                     QT_TRANSLATE_NOOP("ToolCatalog", "磁盘空间不足，系统越来越慢"), "#E6F4EA", "#1E8E3E"),
        downloadable(3, "bigfiles", "scan", QT_TRANSLATE_NOOP("ToolCatalog", "大文件查找"),
                     QT_TRANSLATE_NOOP("ToolCatalog", "找出占用空间最多的文件和文件夹"),
                     QT_TRANSLATE_NOOP("ToolCatalog", "不知道是什么占满了硬盘"), "#FFF4E5", "#C26401"),
        downloadable(4, "netfix", "network", QT_TRANSLATE_NOOP("ToolCatalog", "网络修复"),
                     QT_TRANSLATE_NOOP("ToolCatalog", "检测并修复常见的网络连接问题"),
                     QT_TRANSLATE_NOOP("ToolCatalog", "突然上不了网，不知道哪里出了问题"), "#E8F0FE", "#1A73E8"),
        downloadable(5, "startup", "rocket", QT_TRANSLATE_NOOP("ToolCatalog", "启动项管理"),
                     QT_TRANSLATE_NOOP("ToolCatalog", "查看和关闭开机自动运行的程序"),
                     QT_TRANSLATE_NOOP("ToolCatalog", "开机越来越慢"), "#F3E8FD", "#8430CE"),
        downloadable(6, "shredder", "shred", QT_TRANSLATE_NOOP("ToolCatalog", "文件粉碎"),
                     QT_TRANSLATE_NOOP("ToolCatalog", "彻底删除文件，无法再被恢复"), "", "#FCE8E6", "#C5221F"),
        downloadable(7, "duplicates", "copies", QT_TRANSLATE_NOOP("ToolCatalog", "重复文件清理"),
                     QT_TRANSLATE_NOOP("ToolCatalog", "找出内容完全相同的重复文件"),
                     QT_TRANSLATE_NOOP("ToolCatalog", "同一份文件存了好几份"), "#E4F7FB", "#007B83"),
        builtin(ToolCatalog::WindowCatcherId, "target", QT_TRANSLATE_NOOP("ToolCatalog", "窗口抓取器"),
                QT_TRANSLATE_NOOP("ToolCatalog", "点击定位弹窗来源，揪出广告软件"),
                QT_TRANSLATE_NOOP("ToolCatalog", "电脑总弹广告，找不到来源"), "#E3EEFA", "#0B57B8"),
        builtin(ToolCatalog::AutoShutdownId, "clock", QT_TRANSLATE_NOOP("ToolCatalog", "自动关机助手"),
                QT_TRANSLATE_NOOP("ToolCatalog", "定时关机、重启、休眠"), "", "#EEEFF2", "#303840"),
    };
}

} // namespace

const QList<ToolInfo> &ToolCatalog::rows()
{
    // A local static is initialised exactly once, even when several threads make the first call
    // together; callers share this list by reference.
    static const QList<ToolInfo> table = buildRows();
    return table;
}
