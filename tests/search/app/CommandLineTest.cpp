/*
 * Checks, with tables of cases, the three steps by which a second start of the search program
 * hands its request to the running one. Arguments are parsed into a silent flag and a keyword,
 * these become a text message, and the running instance turns the message into a request kind and
 * keyword. Each step is tested alone with hand-written input, so a change to the message format
 * must be made in both the second and third tables.
 */
#include "search/app/CommandLine.h"

#include <gtest/gtest.h>

using searchapp::InstanceRequest;
using searchapp::SearchCommandLine;

TEST(SearchCommandLine, ArgumentsGiveTheSilentFlagAndTheKeyword)
{
    struct Case
    {
        QStringList arguments;
        bool silent;
        QString keyword;
    };
    // Keywords come out trimmed, and a later option replaces an earlier one: with -q one --keyword
    // two, "one" is set first and then overwritten. Only the first equals sign separates option
    // and value, so --keyword=a=b gives "a=b". The bare word SilentInit is accepted in mixed case,
    // while -SilentInit is not.
    const Case cases[] = {
        {{}, false, QString()},
        {{QStringLiteral("alpha"), QStringLiteral("beta")}, false, QStringLiteral("alpha")},
        {{QStringLiteral("-q"), QStringLiteral("one"), QStringLiteral("--keyword"), QStringLiteral("two")},
         false,
         QStringLiteral("two")},
        {{QStringLiteral("--keyword=a=b")}, false, QStringLiteral("a=b")},
        {{QStringLiteral("-k= spaced out ")}, false, QStringLiteral("spaced out")},
        // -k last: nothing to consume.
        {{QStringLiteral("-k")}, false, QString()},
        // -k consumes an empty argument and keeps what was there.
        {{QStringLiteral("-k"), QString(), QStringLiteral("later")}, false, QStringLiteral("later")},
        {{QStringLiteral("first"), QStringLiteral("-k"), QStringLiteral("  ")}, false, QStringLiteral("first")},
        // -k consumes whatever follows, an option too.
        {{QStringLiteral("-k"), QStringLiteral("-silentinit")}, false, QStringLiteral("-silentinit")},
        // An empty -k= replaces an earlier keyword.
        {{QStringLiteral("-k"), QStringLiteral("old"), QStringLiteral("-k=")}, false, QString()},
        {{QStringLiteral("-q=x"), QStringLiteral("--query"), QStringLiteral("y")}, false, QStringLiteral("y")},
        // A bare word only while no keyword is set.
        {{QStringLiteral("-k"), QStringLiteral("kept"), QStringLiteral("bare")}, false, QStringLiteral("kept")},
        // The prefixes are case-sensitive; other options are ignored.
        {{QStringLiteral("-K=x"), QStringLiteral("--verbose")}, false, QString()},
        {{QStringLiteral("SilentInit")}, true, QString()},
        {{QStringLiteral("-SilentInit")}, false, QString()},
        {{QStringLiteral("--silent-init"), QStringLiteral("word")}, true, QStringLiteral("word")},
        {{QStringLiteral(" -silentinit "), QStringLiteral("  foo  ")}, true, QStringLiteral("foo")},
        {{QStringLiteral("--silentinit")}, true, QString()},
        {{QStringLiteral("-k"), QStringLiteral("我的 文件")}, false, QStringLiteral("我的 文件")},
    };
    for (const Case &c : cases) {
        const SearchCommandLine parsed = searchapp::parseSearchCommandLine(c.arguments);
        // The joined arguments name the failing row, as all rows share this one check.
        EXPECT_EQ(parsed.silentInit, c.silent) << c.arguments.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(parsed.keyword, c.keyword) << c.arguments.join(QLatin1Char('|')).toStdString();
    }
}

TEST(SearchCommandLine, ASecondStartSendsActiveOrTheKeywordAndASilentOneNothing)
{
    struct Case
    {
        bool silent;
        QString keyword;
        // Null and empty differ here: null means that no message goes out at all.
        QString message; // null: nothing is sent
    };
    // A keyword that spells "active" in another case becomes the plain activation message, not a
    // search. The prefix is added even to "search:x", so that taking off one prefix at the other
    // end gives back exactly what was typed.
    const Case cases[] = {
        {false, QString(), QStringLiteral("active")},
        {false, QStringLiteral("   "), QStringLiteral("active")},
        {false, QStringLiteral("Active"), QStringLiteral("active")},
        {false, QStringLiteral(" foo "), QStringLiteral("search:foo")},
        {false, QStringLiteral("search:x"), QStringLiteral("search:search:x")},
        {true, QStringLiteral("foo"), QString()},
        {true, QString(), QString()},
    };
    for (const Case &c : cases) {
        // The struct is filled directly, without the parser, so untrimmed keywords such as " foo "
        // reach this step and it must trim them itself.
        const QString message = searchapp::messageForRunningInstance(SearchCommandLine{c.silent, c.keyword});
        // QString compares a null and an empty string as equal, so the comparison below could not
        // tell "send nothing" from "send an empty message".
        EXPECT_EQ(message.isNull(), c.message.isNull()) << c.keyword.toStdString();
        EXPECT_EQ(message, c.message) << c.keyword.toStdString();
    }
}

TEST(SearchCommandLine, TheRunningInstanceReadsSearchAndActive)
{
    struct Case
    {
        QString message;
        InstanceRequest::Kind kind;
        QString keyword;
    };
    // The receiver does not trim: "active " is ignored and the spaces in "search: two words " stay
    // in the keyword. The search prefix is case-sensitive although "ACTIVE" is accepted. A bare
    // "search:" is still a search, with an empty keyword, while an empty message is ignored.
    const Case cases[] = {
        {QStringLiteral("active"), InstanceRequest::Activate, QString()},
        {QStringLiteral("ACTIVE"), InstanceRequest::Activate, QString()},
        {QStringLiteral("active "), InstanceRequest::Ignore, QString()},
        {QStringLiteral("search:Active"), InstanceRequest::Search, QStringLiteral("Active")},
        {QStringLiteral("search: two words "), InstanceRequest::Search, QStringLiteral(" two words ")},
        {QStringLiteral("search:"), InstanceRequest::Search, QString()},
        {QStringLiteral("Search:foo"), InstanceRequest::Ignore, QString()},
        {QStringLiteral("DesktopManager=Enable"), InstanceRequest::Ignore, QString()},
        {QString(), InstanceRequest::Ignore, QString()},
    };
    for (const Case &c : cases) {
        const InstanceRequest request = searchapp::parseInstanceMessage(c.message);
        EXPECT_EQ(request.kind, c.kind) << c.message.toStdString();
        // Checked for ignored and activating messages too, which must leave the keyword empty.
        EXPECT_EQ(request.keyword, c.keyword) << c.message.toStdString();
    }
}
