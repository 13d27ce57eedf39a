/*
 * Keeps a QSettings on a working copy and moves its state to and from the real file. save() does
 * the storing; sync(), the destructor and the deferred update event reach it through
 * saveAndReport(), which reads m_lastSaveFailed to log only when the previous save succeeded.
 */
#include "IniSettings.h"
#include "core/CoreLog.h"

#include "platform/base/iniworkingcopy.h"

#include <QEvent>

IniSettings::IniSettings(const QString &path, QObject *parent)
    : IniSettings(std::make_unique<platform::IniWorkingCopy>(path), parent)
{}

// The base is built before m_copy, so copyPath() is read while the argument still owns the object.
IniSettings::IniSettings(std::unique_ptr<platform::IniWorkingCopy> copy, QObject *parent)
    : QSettings(copy->copyPath(), QSettings::IniFormat, parent)
    , m_copy(std::move(copy))
{}

IniSettings::~IniSettings()
{
    // Has to happen here: m_copy is already destroyed when the QSettings destructor runs.
    saveAndReport();
}

QString IniSettings::fileName() const
{
    return m_copy->path();
}

bool IniSettings::isSourceReadable() const
{
    return m_copy->isSourceReadable();
}

bool IniSettings::save(QString *error)
{
    m_lastSaveFailed = !m_copy->store(*this, error);
    return !m_lastSaveFailed;
}

void IniSettings::sync()
{
    saveAndReport();
}

void IniSettings::refresh()
{
    m_copy->pull(*this);
    // Qualified on purpose, since the class's own sync() would store to the real file.
    QSettings::sync();
}

void IniSettings::saveAndReport()
{
    // The first failure of a run was reported already, here or by the
    // caller of save().
    const bool reported = m_lastSaveFailed;
    QString error;
    if (!save(&error) && !reported)
        qCWarning(lcCore, "settings cannot be saved (%s); the changes are kept for the next save",
                  qPrintable(error));
}

bool IniSettings::event(QEvent *event)
{
    // QSettings posts this event to itself after a change; its own handler would write the working
    // copy only.
    if (event->type() != QEvent::UpdateRequest)
        return QSettings::event(event);
    saveAndReport();
    return true;
}
