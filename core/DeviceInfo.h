#pragma once

// The machine's identity as the server sees it: the OS description and
// version, a device id kept in the machine hive of the registry layer, and
// the MAC address of the first running network interface. Safe from any
// thread.

#include <QByteArray>

// "<major>.<minor>" of the system kernel ("6.1"); empty when unknown.
QByteArray osVersionNumber();

// "<version>(<system name>)_<server flag>_<bits>", at most 63 characters,
// for example "6.1(debian12)_0_64". The system name is the distribution's id
// and version from os-release (lower case, letters, digits and dots only),
// "linux" when there is none; the server flag is always 0.
QByteArray osDescription();

// The device id: 32 upper-case hex digits. Read from the machine hive (key
// "SOFTWARE\Norvo", value "GUID", stored braced with dashes); a new id is
// made and stored when the value is missing. Cached for the process once it
// is known; empty (and not cached) when it can neither be read nor stored.
QByteArray deviceId();
// The same without the process cache.
QByteArray deviceIdFromRegistry();

// The hardware address of the first interface that is up, running and not a
// loopback, with dashes ("00-1A-2B-3C-4D-5E"); empty when there is none.
QByteArray macAddressText();
