/*
 * Makes the suite's actions for Thunar's shared uca.xml, and adds them to or removes them from the
 * file's content. The XML reader serves to check the file and find positions; the edits are made
 * on the decoded text itself, so the user's own actions, comments and layout are not rewritten.
 * Both edits go through read() first and set `result` only on success, with the reason in `error`
 * otherwise.
 */
#include "ThunarActions.h"

#include <QTextCodec>
#include <QXmlStreamReader>

namespace shellext {

namespace {

QString xmlText(const QString &text)
{
    return text.toHtmlEscaped();
}

// One <action> element: its range in the decoded text and its unique id.
struct ActionRange
{
    // Indexes into the decoded QString, not bytes: `begin` is at the '<' of the start tag, `end`
    // just past the end tag.
    int begin;
    int end;
    QString uniqueId;
};

// Reads the file; false unless it is UTF-8 XML with the root <actions>.
bool parse(const QString &text, QList<ActionRange> *actions, int *rootEnd, QString *error)
{
    QXmlStreamReader reader(text);
    int depth = 0;
    ActionRange current{-1, -1, QString()};
    QString element;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            element = reader.name().toString();
            if (depth == 1 && element != QLatin1String("actions")) {
                *error = QStringLiteral("the root element is <%1>, not <actions>").arg(element);
                return false;
            }
            if (depth == 2 && element == QLatin1String("action")) {
                // The offset is just past the start tag; its '<' lies before.
                current = {text.lastIndexOf(QLatin1Char('<'), int(reader.characterOffset()) - 1), -1, QString()};
            }
        } else if (token == QXmlStreamReader::Characters && depth == 3 && element == QLatin1String("unique-id")
                   && current.begin >= 0) {
            // The reader may deliver the text of one element in several pieces, so they are joined
            // here and trimmed at the end tag.
            current.uniqueId += reader.text().toString();
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 2 && reader.name() == QLatin1String("action") && current.begin >= 0) {
                current.end = int(reader.characterOffset());
                current.uniqueId = current.uniqueId.trimmed();
                actions->append(current);
                current.begin = -1;
            } else if (depth == 1) {
                *rootEnd = text.lastIndexOf(QLatin1Char('<'), int(reader.characterOffset()) - 1);
            }
            --depth;
            element.clear();
        }
    }
    // A file cut off in the middle ends up here too. `actions` may already hold ranges by then, so
    // they count only when true is returned.
    if (reader.hasError()) {
        *error = QStringLiteral("not well-formed XML at line %1: %2")
                     .arg(reader.lineNumber())
                     .arg(reader.errorString());
        return false;
    }
    if (*rootEnd < 0) {
        *error = QStringLiteral("no <actions> element");
        return false;
    }
    return true;
}

bool decode(const QByteArray &bytes, QString *text, QString *error)
{
    QTextCodec::ConverterState state;
    *text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    // Without this check, bytes that are not UTF-8 would become replacement characters and be
    // written back over the user's text.
    if (state.invalidChars > 0) {
        *error = QStringLiteral("not UTF-8 text");
        return false;
    }
    return true;
}

// decode() and then parse().
bool read(const QByteArray &bytes, QString *text, QList<ActionRange> *actions, int *rootEnd, QString *error)
{
    *rootEnd = -1;
    return decode(bytes, text, error) && parse(*text, actions, rootEnd, error);
}

} // namespace

QByteArray emptyThunarActionsFile()
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n");
}

// Returns bare <action> elements without a root, ready for addThunarActions(). The ids are
// appended to `uniqueIds`, which is not cleared first; removeThunarActions() needs them later.
QByteArray thunarActions(const HookCommand &command, QStringList *uniqueIds)
{
    // Thunar offers the actions that match the folder on its background
    // (<directories/>, every name); %f is the folder, quoted by Thunar.
    QString out;
    for (const HookMenuEntry &entry : hookMenuEntries()) {
        const QString id = QLatin1String(kThunarIdPrefix) + QString::number(entry.offset);
        uniqueIds->append(id);
        // One arg() call with all six strings, so that percent signs in the command, such as %f,
        // are not taken for placeholders.
        out += QStringLiteral("<action>\n\t<icon>%1</icon>\n\t<name>%2</name>\n\t<submenu>%3</submenu>\n"
                              "\t<unique-id>%4</unique-id>\n\t<command>%5</command>\n"
                              "\t<description>%6</description>\n\t<range></range>\n\t<patterns>*</patterns>\n"
                              "\t<directories/>\n</action>\n")
                   .arg(xmlText(command.icon), xmlText(entry.text), xmlText(entry.popup), xmlText(id),
                        xmlText(shellCommand(command.program, QStringLiteral("--invoke %1").arg(entry.offset),
                                             QStringLiteral("%f"))),
                        xmlText(entry.popup.isEmpty() ? entry.text : entry.popup));
    }
    return out.toUtf8();
}

// Empty content starts from the empty file. Ids already present are not looked for, so adding the
// same actions twice leaves two copies.
bool addThunarActions(const QByteArray &existing, const QByteArray &actions, QByteArray *result, QString *error)
{
    QString text;
    QList<ActionRange> ranges;
    int rootEnd = -1;
    if (!read(existing.isEmpty() ? emptyThunarActionsFile() : existing, &text, &ranges, &rootEnd, error))
        return false;
    // Before "</actions>", on a line of its own.
    QString insert = QString::fromUtf8(actions);
    if (rootEnd > 0 && text.at(rootEnd - 1) != QLatin1Char('\n'))
        insert.prepend(QLatin1Char('\n'));
    text.insert(rootEnd, insert);
    *result = text.toUtf8();
    return true;
}

// Ids that are not in the file are passed over. Empty content is an error here, unlike in
// addThunarActions().
bool removeThunarActions(const QByteArray &existing, const QStringList &ids, QByteArray *result, QString *error)
{
    QString text;
    QList<ActionRange> ranges;
    int rootEnd = -1;
    if (!read(existing, &text, &ranges, &rootEnd, error))
        return false;
    // From the last to the first, so that the ranges still to be handled stay valid: with actions
    // at 10-20 and 30-40, removing the first one first would move the second to 20.
    for (int i = ranges.size() - 1; i >= 0; --i) {
        const ActionRange &range = ranges.at(i);
        if (!ids.contains(range.uniqueId))
            continue;
        // With the indentation before it and the line break after it.
        int begin = range.begin;
        while (begin > 0 && (text.at(begin - 1) == QLatin1Char(' ') || text.at(begin - 1) == QLatin1Char('\t')))
            --begin;
        int end = range.end;
        if (end < text.size() && text.at(end) == QLatin1Char('\n'))
            ++end;
        text.remove(begin, end - begin);
    }
    *result = text.toUtf8();
    return true;
}

} // namespace shellext
