/*
 * Reads and writes the settings of one partition file and judges whether they can be used.
 * Construction records the parse status, then loads the values and decides whether the file counts
 * as unreadable; isValid() separately checks that the loaded values describe a usable partition.
 * QSettingManager::cardList() asks in that order, since an unreadable file keeps its list entry
 * whatever its values say. The free functions recognise the built-in partition files and delete
 * suffixed side files.
 */
#include "QDeskSettingManger.h"
#include "core/CoreLog.h"

#include "QSettingManager.h"
#include "SettingsValues.h"

#include <QFile>
#include <QFileInfo>

namespace {

QStringList splitList(const QString &text)
{
    return text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

} // namespace

QDeskSettingManger::QDeskSettingManger(const QString &iniPath)
    : IniSettings(iniPath)
    , m_path(iniPath)
    // QSettings forgets a parse error at its next refresh: take it now.
    , m_readStatus(isSourceReadable() ? status() : QSettings::AccessError)
{
    load();
}

QDeskSettingManger::~QDeskSettingManger() = default;

// A path with no file yet is not unreadable. For an existing file one failed test is enough: the
// status taken at construction, a stored kind, or the separate parse check.
void QDeskSettingManger::load()
{
    refresh();
    m_skin.setDefaultValue(QSettingManager::instance()->cardSkinId());
    m_table.readAll();

    // Every partition file we write names its kind; a file that exists and
    // does not is empty, cut off or not ours.
    m_unreadable =
        QFileInfo::exists(m_path)
        && (m_readStatus != QSettings::NoError || !m_filterType.isStored() || !norvo::iniFileParses(m_path));
    if (m_unreadable)
        qCWarning(lcCore, "cannot read partition file %s", qPrintable(m_path));
}

QCustomsData QDeskSettingManger::customs() const
{
    QCustomsData rules;
    rules.organizeDir = m_organizeDir;
    rules.typeId = m_typeId;
    rules.exts = splitList(m_exts);
    rules.keywords = splitList(m_keywords);
    rules.hideTemp = m_hideTemp;
    rules.recentOnly = m_recentOnly;
    rules.recentDays = m_recentDays;
    return rules;
}

// The lists are joined with ";" and customs() splits them there again, so an entry must not
// contain one: "a;b" would come back as two entries.
void QDeskSettingManger::setCustoms(const QCustomsData &rules)
{
    m_organizeDir.store(rules.organizeDir);
    m_typeId.store(rules.typeId);
    m_exts.store(rules.exts.join(QLatin1Char(';')));
    m_keywords.store(rules.keywords.join(QLatin1Char(';')));
    m_hideTemp.store(rules.hideTemp);
    m_recentOnly.store(rules.recentOnly);
    m_recentDays.store(rules.recentDays);
}

bool QDeskSettingManger::isValid() const
{
    if (m_filterType == CardFilterNone || m_size.value().width() <= 0 || m_size.value().height() <= 0)
        return false;
    if (m_filterType != CardFilterCustom)
        return true;
    // A custom partition also needs a folder that is not blank and a type within the custom range,
    // both ends included.
    return !m_organizeDir.value().trimmed().isEmpty() && m_typeId >= CustomTypeFirst && m_typeId <= CustomTypeLast;
}

const QStringList &builtinCardFileNames()
{
    static const QStringList names = {
        QStringLiteral("desktop_app.ini"),       QStringLiteral("desktop_folder.ini"),
        QStringLiteral("desktop_file.ini"),      QStringLiteral("desktop_docs.ini"),
        QStringLiteral("desktop_uncollect.ini"), QStringLiteral("desktop_todo.ini"),
    };
    return names;
}

bool isBuiltinCardFile(const QString &iniPath)
{
    const QString folder = QSettingManager::desktopCacheDir();
    // The comparison is case-sensitive and the rest must be exactly a listed name, so the path
    // needs the same separators as desktopCacheDir(), and a file in a subfolder does not count.
    if (!iniPath.startsWith(folder))
        return false;
    return builtinCardFileNames().contains(iniPath.mid(folder.size()));
}

void removeCardFiles(const QString &iniPath, const QString &suffix)
{
    // An empty suffix would name the partition file and its item-order file themselves and delete
    // them.
    if (iniPath.isEmpty() || suffix.isEmpty())
        return;
    QFile::remove(iniPath + suffix);
    // Cuts the four characters of ".ini": with the suffix ".broken", "desktop_app.ini" leads to
    // "desktop_app.json.broken".
    if (iniPath.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive))
        QFile::remove(iniPath.left(iniPath.size() - 4) + QStringLiteral(".json") + suffix);
}
