#pragma once

// Power and session: shut the machine down, restart it, suspend it, end or
// lock the user's session, and how long the user has left keyboard and
// pointer alone.
//
// Everything goes through the current backend. The default backend asks the
// login manager (systemd-logind) over the system bus and reads the idle time
// from the X server; tests install a recording backend, so that no test ever
// powers off, suspends or locks the machine it runs on. As a second guard the
// default backend refuses every action while the environment variable
// NORVO_NO_POWER_ACTIONS is set (the test programs set it at start).
//
// Actions are not forced unless the caller asks: running programs keep the
// say they have (the login manager's inhibitor locks are honoured, a
// program that holds a delay lock may save its work first, one that holds a
// block lock stops the action), and a log-off asks each program of the
// session to end instead of killing it. Forced, the login manager ignores
// the block locks where the user may ignore them (its ignore-inhibit
// policy), and a log-off ends the session. No password prompt is shown: an
// action the user is not allowed to run unattended fails with a reason.

#include <QString>
#include <QtGlobal>

#include <functional>

class QObject;

namespace platform {

enum class PowerAction {
    Shutdown, // shut down and switch off
    Restart,
    LogOff,   // end the user's session
    Suspend,  // sleep (suspend to memory)
    PowerOff, // switch off
    Lock,     // lock the session's screen
};

class PowerBackend
{
public:
    virtual ~PowerBackend();

    // Carries out `action`; false when it was refused or could not be asked
    // for, with *error (when given) saying why in words for the user. True
    // means the login manager accepted the request.
    virtual bool perform(PowerAction action, bool force, QString *error) = 0;
    // Milliseconds since the last keyboard or pointer input of the user's
    // display; false when it cannot be learnt.
    virtual bool idleTime(qint64 *msec) = 0;
    // Whether perform(action, true) would be carried out now with nobody
    // there to answer a prompt; false with *reason (words for the user) when
    // it would be refused. For the machine actions the login manager answers
    // (CanPowerOff, CanReboot, CanSuspend), its answer weighing the
    // inhibitor locks held now against the user's right to ignore them; the
    // session actions need the user's session.
    virtual bool canForce(PowerAction action, QString *reason) = 0;
    // Calls `handler` on `context`'s thread each time the machine has woken
    // from a suspend (the login manager's PrepareForSleep(false), from the
    // login manager only), until `context` is destroyed. False when that
    // cannot be followed.
    virtual bool watchResume(QObject *context, std::function<void()> handler) = 0;
};

// The backend in use (the real one unless a test installed another).
PowerBackend &powerBackend();
// Installs a backend (not owned); null restores the real one.
void setPowerBackend(PowerBackend *backend);

// Convenience over powerBackend().
bool performPowerAction(PowerAction action, bool force = false, QString *error = nullptr);
bool userIdleTime(qint64 *msec);
bool canForcePowerAction(PowerAction action, QString *reason = nullptr);

} // namespace platform
