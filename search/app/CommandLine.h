#pragma once

// The search program's command line and the texts its instances exchange
// over the single-instance channel.
//
// Arguments (after the program path), each trimmed, empty ones skipped:
//   "silentinit" in any letter case, or exactly "--silent-init",
//   "--silentinit", "-silentinit"      start hidden and build the index
//   exactly "-k", "--keyword", "-q", "--query"
//                                      the next argument (whatever it holds,
//                                      even an empty one) is consumed and
//                                      becomes the keyword when not blank
//   "-k=", "--keyword=", "-q=", "--query=" + text (case-sensitive)
//                                      the keyword is the trimmed text after
//                                      the first "=", even when empty
//   anything else not starting with "-" the keyword while none is set
//   anything else starting with "-"    ignored
// Later keyword options replace earlier ones.
//
// Messages: a later start sends "active" (no keyword, or the keyword
// "active" in any case) or "search:<keyword>"; a silent start sends nothing.

#include <QString>
#include <QStringList>

namespace searchapp {

struct SearchCommandLine
{
    bool silentInit = false;
    QString keyword; // trimmed
};

// `arguments` are the arguments after the program path.
SearchCommandLine parseSearchCommandLine(const QStringList &arguments);

// What a second start sends to the running instance; a null text when it
// sends nothing (a silent start).
QString messageForRunningInstance(const SearchCommandLine &commandLine);

// What the running instance makes of a message.
struct InstanceRequest
{
    enum Kind {
        Ignore,   // not a message of ours
        Activate, // "active", any letter case
        Search    // "search:" (case-sensitive) + keyword, untrimmed
    };
    Kind kind = Ignore;
    QString keyword;
};
InstanceRequest parseInstanceMessage(const QString &message);

} // namespace searchapp
