#pragma once

// Protection of small secrets (the login token) for the current user: a
// blob made here can be turned back into the data only by the same user on
// this machine, without any prompt.
//
// On Linux the data is sealed with AES-256-GCM under a per-user key. The key
// is kept in the desktop's secret service (org.freedesktop.secrets on the
// session bus) when one runs and its default collection is unlocked;
// otherwise in a key file that only the user can read:
//   $XDG_CONFIG_HOME/norvo/private/data.key   32 random bytes, mode 0600,
//                                             in a folder of mode 0700.
// The secret service is never started or asked to unlock (that would
// prompt): it is used only when it already runs and is open.
//
// Blob layout (all of it covered by the GCM tag):
//   "NVP1"      4 bytes, format marker
//   store       1 byte: 's' key in the secret service, 'f' key in the file
//   nonce       12 random bytes
//   cipher      as many bytes as the data
//   tag         16 bytes
//
// What callers may rely on:
// - unprotect fails (false, *error saying why) for anything that is not a
//   blob of this user made here: other text, a damaged blob, a blob whose
//   key is gone or not reachable now. It never hands back the input itself.
// - protect fails when no key can be had; nothing is then written anywhere.
// - A key file that is not a regular file of this user, is open to group
//   or others, or has the wrong size is refused, never used or replaced.
// - Safe from any thread (one lock around the key stores).

#include <QByteArray>
#include <QString>

namespace platform {

bool protectForCurrentUser(const QByteArray &plain, QByteArray *blob, QString *error = nullptr);
bool unprotectForCurrentUser(const QByteArray &blob, QByteArray *plain, QString *error = nullptr);

// The key file's path under the current XDG_CONFIG_HOME.
QString userDataKeyFilePath();

// Test seams. Off keeps the secret service out of the choice (tests never
// touch the keyring of the person running them); an address makes the
// secret service be looked for on that bus instead of the session bus.
void setSecretServiceAllowed(bool allowed);
void setSecretServiceBusAddressForTesting(const QString &address);

} // namespace platform
