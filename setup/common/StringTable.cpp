/*
 * Keeps one process-wide map from text ids to strings behind a mutex. GetLangString goes through
 * instance() to Get, which calls Load first when no load was tried yet. Load hands the file's
 * bytes to Parse, and the text stays raw until Trim cuts it at lookup. m_lock guards m_loaded and
 * m_strings, which Reset clears together.
 */
#include "StringTable.h"

#include "SetupLogging.h"
#include "SetupProgram.h"

#include <QFile>
#include <QMutexLocker>

#include <pugixml.hpp>

StringTable &StringTable::instance()
{
    static StringTable table;
    return table;
}

QHash<QString, QString> StringTable::Parse(const QByteArray &bytes)
{
    QHash<QString, QString> map;
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default, pugi::encoding_utf8))
        return map;
    const pugi::xml_node bundle = doc.child("StringBundle");
    for (const pugi::xml_node &s : bundle.children("String"))
        map.insert(QString::fromUtf8(s.attribute("id").value()), QString::fromUtf8(s.text().get()));
    return map;
}

QString StringTable::Trim(const QString &text)
{
    const auto blank = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
               || c == QLatin1Char('\f') || c == QLatin1Char('\v');
    };
    int begin = 0;
    int end = text.size();
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    // All-blank text ends with begin equal to end and gives an empty string. For a blank, "ok" and
    // a line feed, begin is 1 and end is 3, so mid(1, 2) gives "ok".
    return text.mid(begin, end - begin);
}

bool StringTable::Load(const QString &resource)
{
    QMutexLocker locker(&m_lock);
    // Set before the file is opened, so a missing or empty bundle is tried once and later lookups
    // return empty strings without reading again.
    m_loaded = true;
    m_strings.clear();
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcSetup, "string bundle %s not found", qUtf8Printable(resource));
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return false;
    m_strings = Parse(bytes);
    return true;
}

QString StringTable::Get(const QString &id)
{
    bool loaded;
    {
        // The lock ends with this block because Load takes the same non-recursive mutex; holding
        // it across that call would deadlock.
        QMutexLocker locker(&m_lock);
        loaded = m_loaded;
    }
    if (!loaded)
        Load(LangBundleResource(CurrentSetupProgram()));
    QMutexLocker locker(&m_lock);
    auto it = m_strings.constFind(id);
    return it == m_strings.constEnd() ? QString() : Trim(it.value());
}

void StringTable::Reset()
{
    QMutexLocker locker(&m_lock);
    m_loaded = false;
    m_strings.clear();
}

bool LoadLangBundle()
{
    return StringTable::instance().Load(LangBundleResource(CurrentSetupProgram()));
}

QString GetLangString(const QString &id)
{
    return StringTable::instance().Get(id);
}
