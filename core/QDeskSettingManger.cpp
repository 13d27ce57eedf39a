#include "QDeskSettingManger.h"

#include "QSettingManager.h"
#include "SettingsValues.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString kPos = QStringLiteral("Generals/pos");
const QString kSize = QStringLiteral("Generals/size");
const QString kSkin = QStringLiteral("Generals/skin");
const QString kTitle = QStringLiteral("Generals/title");
const QString kFilterType = QStringLiteral("Generals/filterType");
const QString kFixed = QStringLiteral("Generals/fixed");
const QString kExpanded = QStringLiteral("Generals/expanded");
const QString kItemStyle = QStringLiteral("Generals/itemStyle");
const QString kJsonPath = QStringLiteral("Generals/JsonPath");
const QString kOrganizeDir = QStringLiteral("Customs/OrganizeDir");
const QString kTypeId = QStringLiteral("Customs/TypeId");
const QString kExts = QStringLiteral("Customs/Exts");
const QString kKeywords = QStringLiteral("Customs/Keywords");
const QString kHideTemp = QStringLiteral("Customs/HideTemp");
const QString kRecentOnly = QStringLiteral("Customs/RecentOnly");
const QString kRecentDays = QStringLiteral("Customs/RecentDays");

const int kDefaultRecentDays = 30;

QStringList splitList(const QString &text)
{
    return text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

} // namespace

QDeskSettingManger::QDeskSettingManger(const QString &iniPath)
    : QSettings(iniPath, QSettings::IniFormat)
    , m_path(iniPath)
    // QSettings forgets a parse error at its next refresh: take it now.
    , m_readStatus(status())
{
    load();
}

QDeskSettingManger::~QDeskSettingManger() = default;

void QDeskSettingManger::load()
{
    const QVariant pos = value(kPos);
    m_pos = pos.canConvert<QPoint>() ? pos.toPoint() : QPoint(0, 0);
    const QVariant size = value(kSize);
    m_size = size.userType() == QMetaType::QSize ? size.toSize() : QSize(300, 400);
    m_skin = norvo::readIntSetting(*this, kSkin, QSettingManager::instance()->cardSkinId());
    m_title = norvo::readStringSetting(*this, kTitle);
    m_filterType = norvo::readIntSetting(*this, kFilterType, 0);
    m_fixed = norvo::readBoolSetting(*this, kFixed, false);
    m_expanded = norvo::readBoolSetting(*this, kExpanded, true);
    m_itemStyle = norvo::readIntSetting(*this, kItemStyle, 0);
    m_jsonPath = norvo::readStringSetting(*this, kJsonPath);

    m_customs = QCustomsData();
    m_customs.organizeDir = norvo::readStringSetting(*this, kOrganizeDir);
    m_customs.typeId = norvo::readIntSetting(*this, kTypeId, CustomTypeAll);
    m_customs.exts = splitList(norvo::readStringSetting(*this, kExts));
    m_customs.keywords = splitList(norvo::readStringSetting(*this, kKeywords));
    m_customs.hideTemp = norvo::readBoolSetting(*this, kHideTemp, true);
    m_customs.recentOnly = norvo::readBoolSetting(*this, kRecentOnly, false);
    const int days = norvo::readIntSetting(*this, kRecentDays, kDefaultRecentDays);
    m_customs.recentDays = days < 1 ? kDefaultRecentDays : days;

    // Every partition file we write names its kind; a file that exists and
    // does not is empty, cut off or not ours.
    m_unreadable = QFileInfo::exists(m_path)
                   && (m_readStatus != QSettings::NoError || !contains(kFilterType)
                       || !norvo::iniFileParses(m_path));
    if (m_unreadable)
        qWarning("[QDeskSettingManger] cannot read partition file %s", qPrintable(m_path));
}

void QDeskSettingManger::setPos(const QPoint &pos)
{
    if (pos == m_pos)
        return;
    setValue(kPos, pos);
    m_pos = pos;
}

void QDeskSettingManger::setSize(const QSize &size)
{
    if (size == m_size)
        return;
    setValue(kSize, size);
    m_size = size;
}

void QDeskSettingManger::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    setValue(kTitle, title);
    m_title = title;
}

void QDeskSettingManger::setFilterType(int filterType)
{
    if (filterType == m_filterType)
        return;
    setValue(kFilterType, filterType);
    m_filterType = filterType;
}

void QDeskSettingManger::setFixed(bool fixed)
{
    if (fixed == m_fixed)
        return;
    setValue(kFixed, fixed);
    m_fixed = fixed;
}

void QDeskSettingManger::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    setValue(kExpanded, expanded);
    m_expanded = expanded;
}

void QDeskSettingManger::setItemStyle(int itemStyle)
{
    if (itemStyle == m_itemStyle)
        return;
    setValue(kItemStyle, itemStyle);
    m_itemStyle = itemStyle;
}

void QDeskSettingManger::setJsonPath(const QString &jsonPath)
{
    if (jsonPath == m_jsonPath)
        return;
    setValue(kJsonPath, jsonPath);
    m_jsonPath = jsonPath;
}

void QDeskSettingManger::setCustoms(const QCustomsData &rules)
{
    m_customs = rules;
    setValue(kOrganizeDir, rules.organizeDir);
    setValue(kTypeId, rules.typeId);
    setValue(kExts, rules.exts.join(QLatin1Char(';')));
    setValue(kKeywords, rules.keywords.join(QLatin1Char(';')));
    setValue(kHideTemp, rules.hideTemp);
    setValue(kRecentOnly, rules.recentOnly);
    setValue(kRecentDays, rules.recentDays);
}

bool QDeskSettingManger::isValid() const
{
    if (m_filterType == CardFilterNone || m_size.width() <= 0 || m_size.height() <= 0)
        return false;
    if (m_filterType != CardFilterCustom)
        return true;
    return !m_customs.organizeDir.trimmed().isEmpty() && m_customs.typeId >= CustomTypeFirst
           && m_customs.typeId <= CustomTypeLast;
}

const QStringList &builtinCardFileNames()
{
    static const QStringList names = {
        QStringLiteral("desktop_app.ini"),  QStringLiteral("desktop_folder.ini"),
        QStringLiteral("desktop_file.ini"), QStringLiteral("desktop_docs.ini"),
        QStringLiteral("desktop_uncollect.ini"), QStringLiteral("desktop_todo.ini"),
    };
    return names;
}

bool isBuiltinCardFile(const QString &iniPath)
{
    const QString folder = QSettingManager::desktopCacheDir();
    if (!iniPath.startsWith(folder))
        return false;
    return builtinCardFileNames().contains(iniPath.mid(folder.size()));
}

void removeCardFiles(const QString &iniPath, const QString &suffix)
{
    if (iniPath.isEmpty() || suffix.isEmpty())
        return;
    QFile::remove(iniPath + suffix);
    if (iniPath.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive))
        QFile::remove(iniPath.left(iniPath.size() - 4) + QStringLiteral(".json") + suffix);
}
