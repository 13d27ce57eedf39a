// GSettings is read through GIO. Its headers come before every Qt header:
// they name struct members "signals", which Qt defines as a keyword.
#include <gio/gio.h>

#include "wallpapersource_linux_p.h"

#include <memory>

namespace platform::wallpaperinternal {

namespace {

struct SchemaKeys
{
    const char *schema;
    const char *picture;     // URI, or a path for MATE
    const char *pictureDark; // used under a dark colour scheme; may be null
    bool pictureIsPath;
};

SchemaKeys keysOf(GSettingsDesktop desktop)
{
    switch (desktop) {
    case GSettingsDesktop::Cinnamon: return {"org.cinnamon.desktop.background", "picture-uri", nullptr, false};
    case GSettingsDesktop::Mate: return {"org.mate.background", "picture-filename", nullptr, true};
    case GSettingsDesktop::Gnome: break;
    }
    return {"org.gnome.desktop.background", "picture-uri", "picture-uri-dark", false};
}

// Owns what GIO hands out.
struct Unref
{
    void operator()(GSettingsSchema *s) const { g_settings_schema_unref(s); }
    void operator()(GSettings *s) const { g_object_unref(s); }
    void operator()(gchar *s) const { g_free(s); }
};
template<typename T>
using GPtr = std::unique_ptr<T, Unref>;

GPtr<GSettingsSchema> lookupSchema(const char *id)
{
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    if (!source)
        return nullptr;
    return GPtr<GSettingsSchema>(g_settings_schema_source_lookup(source, id, TRUE));
}

// A string key, or an empty text when the schema has no such key (or it is
// not a string).
QString stringKey(GSettings *settings, GSettingsSchema *schema, const char *key)
{
    if (!key || !g_settings_schema_has_key(schema, key))
        return QString();
    GSettingsSchemaKey *k = g_settings_schema_get_key(schema, key);
    const bool isString = g_variant_type_equal(g_settings_schema_key_get_value_type(k), G_VARIANT_TYPE_STRING);
    g_settings_schema_key_unref(k);
    if (!isString)
        return QString();
    const GPtr<gchar> value(g_settings_get_string(settings, key));
    return value ? QString::fromUtf8(value.get()) : QString();
}

bool prefersDark()
{
    const GPtr<GSettingsSchema> schema = lookupSchema("org.gnome.desktop.interface");
    if (!schema)
        return false;
    const GPtr<GSettings> settings(g_settings_new_full(schema.get(), nullptr, nullptr));
    return stringKey(settings.get(), schema.get(), "color-scheme") == QLatin1String("prefer-dark");
}

} // namespace

bool readGSettingsWallpaper(GSettingsDesktop desktop, DesktopWallpaper *wallpaper)
{
    const SchemaKeys keys = keysOf(desktop);
    const GPtr<GSettingsSchema> schema = lookupSchema(keys.schema);
    if (!schema)
        return false;
    const GPtr<GSettings> settings(g_settings_new_full(schema.get(), nullptr, nullptr));
    QString picture;
    if (keys.pictureDark && prefersDark())
        picture = stringKey(settings.get(), schema.get(), keys.pictureDark);
    if (picture.isEmpty())
        picture = stringKey(settings.get(), schema.get(), keys.picture);
    wallpaper->imagePath =
        keys.pictureIsPath && picture.startsWith(QLatin1Char('/')) ? picture : localPathFromUri(picture);
    bool known = false;
    const WallpaperLayout layout =
        wallpaperLayoutFromName(stringKey(settings.get(), schema.get(), "picture-options"), &known);
    if (known)
        wallpaper->layout = layout;
    const QColor colour(stringKey(settings.get(), schema.get(), "primary-color"));
    if (colour.isValid())
        wallpaper->colour = colour;
    return true;
}

} // namespace platform::wallpaperinternal
