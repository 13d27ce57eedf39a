/*
 * Reads the program's arguments into a keyword and a silent flag, and carries a second start's
 * wish to the running instance as one text. parseSearchCommandLine feeds messageForRunningInstance
 * in the sending process, and parseInstanceMessage takes the text apart in the receiving one.
 * Writer and reader share the two constants below, so a change to either constant changes both
 * sides of the exchange.
 */
#include "CommandLine.h"

namespace searchapp {

namespace {

const QString kSearchPrefix = QStringLiteral("search:");
const QString kActive = QStringLiteral("active");

bool isSilentInit(const QString &arg)
{
    return arg.compare(QLatin1String("silentinit"), Qt::CaseInsensitive) == 0
           || arg == QLatin1String("--silent-init") || arg == QLatin1String("--silentinit")
           || arg == QLatin1String("-silentinit");
}

bool isKeywordOption(const QString &arg)
{
    return arg == QLatin1String("-k") || arg == QLatin1String("--keyword") || arg == QLatin1String("-q")
           || arg == QLatin1String("--query");
}

bool isKeywordAssignment(const QString &arg)
{
    return arg.startsWith(QLatin1String("-k=")) || arg.startsWith(QLatin1String("--keyword="))
           || arg.startsWith(QLatin1String("-q=")) || arg.startsWith(QLatin1String("--query="));
}

} // namespace

SearchCommandLine parseSearchCommandLine(const QStringList &arguments)
{
    SearchCommandLine result;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString arg = arguments.at(i).trimmed();
        if (arg.isEmpty())
            continue;
        if (isSilentInit(arg)) {
            result.silentInit = true;
        } else if (isKeywordOption(arg)) {
            if (i + 1 < arguments.size()) {
                // The step forward takes the next argument whatever it looks like: "-k -q foo"
                // gives the keyword "-q", and foo is dropped because a keyword is already set.
                const QString next = arguments.at(++i).trimmed();
                if (!next.isEmpty())
                    result.keyword = next;
            }
        } else if (isKeywordAssignment(arg)) {
            // Splits at the first "=", so "-k=a=b" gives "a=b". A bare "-k=" empties an earlier
            // keyword, after which a plain word can set it again.
            result.keyword = arg.mid(arg.indexOf(QLatin1Char('=')) + 1).trimmed();
        } else if (!arg.startsWith(QLatin1Char('-'))) {
            if (result.keyword.isEmpty())
                result.keyword = arg;
        }
    }
    result.keyword = result.keyword.trimmed();
    return result;
}

QString messageForRunningInstance(const SearchCommandLine &commandLine)
{
    if (commandLine.silentInit)
        return QString();
    const QString keyword = commandLine.keyword.trimmed();
    if (keyword.isEmpty() || keyword.compare(kActive, Qt::CaseInsensitive) == 0)
        return kActive;
    return kSearchPrefix + keyword;
}

InstanceRequest parseInstanceMessage(const QString &message)
{
    InstanceRequest request;
    if (message.startsWith(kSearchPrefix)) {
        request.kind = InstanceRequest::Search;
        // "search:" alone is still a Search request, with an empty keyword.
        request.keyword = message.mid(kSearchPrefix.size());
    } else if (message.compare(kActive, Qt::CaseInsensitive) == 0) {
        request.kind = InstanceRequest::Activate;
    }
    return request;
}

} // namespace searchapp
