// GSettings is read through GIO. Its headers come before every Qt header:
// they name struct members "signals", which Qt defines as a keyword.
#include <gio/gio.h>

#include "icontheme_p.h"

#include "fileicons.h"
#include "platform/base/platformlog.h"
#include "platform/base/userfolders.h"
#include "x11/xsettings.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QThread>
#include <QXmlStreamReader>

namespace platform {

namespace iconinternal {

namespace {

// The string `key` of a GSettings schema; empty when the schema is not
// installed or has no such string key.
QString gsettingsString(const char *schemaId, const char *key)
{
    // The default source is borrowed and may be null when no schemas are installed; the looked-up
    // schema is a reference this function must release. Passing TRUE searches the parent sources
    // too. The lookup has to come first because GSettings aborts the whole program when asked for
    // a schema that is not installed.
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    GSettingsSchema *schema = source ? g_settings_schema_source_lookup(source, schemaId, TRUE) : nullptr;
    if (!schema)
        return QString();
    QString value;
    // A missing key or one of another type is a fatal error in GIO too, so both are ruled out
    // before the value is read.
    if (g_settings_schema_has_key(schema, key)) {
        GSettingsSchemaKey *k = g_settings_schema_get_key(schema, key);
        const bool isString = g_variant_type_equal(g_settings_schema_key_get_value_type(k), G_VARIANT_TYPE_STRING);
        g_settings_schema_key_unref(k);
        if (isString) {
            // The null backend and path select the default backend and the path fixed in the
            // schema itself.
            GSettings *settings = g_settings_new_full(schema, nullptr, nullptr);
            gchar *text = g_settings_get_string(settings, key);
            // fromUtf8 makes its own copy, so the GIO string can be freed right after.
            value = QString::fromUtf8(text).trimmed();
            g_free(text);
            g_object_unref(settings);
        }
    }
    g_settings_schema_unref(schema);
    return value;
}

QString configHome()
{
    return baseFolder(BaseFolder::ConfigHome);
}

// The setting of the desktop XDG_CURRENT_DESKTOP names (a list, most
// specific first: "ubuntu:GNOME").
QString currentDesktopIconThemeName()
{
    // Upper case makes the comparisons below ignore case: "ubuntu:GNOME" becomes UBUNTU and GNOME.
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").toUpper().split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &desktop : desktops) {
        QString name;
        if (desktop == QLatin1String("X-CINNAMON") || desktop == QLatin1String("CINNAMON"))
            name = gsettingsString("org.cinnamon.desktop.interface", "icon-theme");
        else if (desktop == QLatin1String("MATE"))
            name = gsettingsString("org.mate.interface", "icon-theme");
        else if (desktop == QLatin1String("XFCE"))
            name = xfconfIconThemeName(configHome()
                                       + QStringLiteral("/xfce4/xfconf/xfce-perchannel-xml/xsettings.xml"));
        else if (desktop == QLatin1String("GNOME") || desktop == QLatin1String("UNITY")
                 || desktop == QLatin1String("BUDGIE") || desktop == QLatin1String("PANTHEON"))
            name = gsettingsString("org.gnome.desktop.interface", "icon-theme");
        // An entry without an answer, unknown or with nothing set, passes the turn to the next
        // one: UBUNTU matches no branch, so GNOME decides.
        if (!name.isEmpty())
            return name;
    }
    return QString();
}

} // namespace

QString xfconfIconThemeName(const QString &channelFile)
{
    QFile file(channelFile);
    // A missing file has size 0 and passes the size test; it is open() that turns it away. The
    // limit of 1 MiB keeps an oversized file from being parsed.
    if (file.size() > 1024 * 1024 || !file.open(QIODevice::ReadOnly))
        return QString();
    // <channel name="xsettings"><property name="Net" type="empty">
    //   <property name="IconThemeName" type="string" value="…"/>
    QXmlStreamReader xml(&file);
    // The name attributes of the elements now open, outermost first. An element without a name
    // adds an empty string, so the depth stays right and each end tag removes exactly its own
    // entry.
    QStringList path;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QString name = xml.attributes().value(QLatin1String("name")).toString();
            path.append(name);
            // Depth 3 means channel, Net, IconThemeName. A property of that name under another
            // parent, or nested deeper, does not match.
            if (xml.name() == QLatin1String("property") && path.size() == 3 && path.at(1) == QLatin1String("Net")
                && name == QLatin1String("IconThemeName"))
                return xml.attributes().value(QLatin1String("value")).toString().trimmed();
        } else if (token == QXmlStreamReader::EndElement && !path.isEmpty()) {
            path.removeLast();
        }
    }
    // A parse error also makes atEnd() true, so malformed XML ends the loop and arrives here; a
    // file that merely lacks the property returns empty without a message.
    if (xml.hasError())
        qCDebug(lcPlatform, "%s: %s", qUtf8Printable(channelFile), qUtf8Printable(xml.errorString()));
    return QString();
}

QString desktopIconThemeName()
{
    // The running settings daemon wins; the stored settings are read only when it gives no name.
    const QString live =
        x11::xsettingsString(x11::readXSettings(), QByteArrayLiteral("Net/IconThemeName")).trimmed();
    return live.isEmpty() ? currentDesktopIconThemeName() : live;
}

} // namespace iconinternal

void applyDesktopIconTheme()
{
    // The cast gives null without an application and for a console-only one. The icon theme is GUI
    // state, so calls from other threads do nothing.
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        return;
    // Only an empty name or the bare fallback theme "hicolor" is replaced. A theme already chosen
    // stays, which also means that a later call does not follow a change on the desktop once a
    // real theme has been set.
    const QString qt = QIcon::themeName();
    if (!qt.isEmpty() && qt != QLatin1String("hicolor"))
        return;
    const QString desktop = iconinternal::desktopIconThemeName();
    if (!desktop.isEmpty())
        QIcon::setThemeName(desktop);
}

} // namespace platform
