/*
 * Loads the character readings from a text table and combines them into the spellings of a name.
 * load() fills the hash once, during construction; forms() then walks the name unit by unit and
 * extends a list of partial spellings, multiplying it where a character has several readings. With
 * an empty hash it takes a single letter per Chinese character from the GB18030 code instead,
 * through gbInitialLetter().
 */
#include "core/PinyinTable.h"
#include "core/CoreLog.h"

#include <QFile>
#include <QTextCodec>
#include <QTextStream>

#include "core/PinyinMatch.h"

namespace {

constexpr ushort kFirstHan = 0x4E00;
constexpr ushort kLastHan = 0x9FFF;

QString inMode(const QString &reading, PinyinTable::Mode mode)
{
    switch (mode) {
    case PinyinTable::Initials: return reading.left(1).toUpper();
    case PinyinTable::Full: return reading.toUpper();
    case PinyinTable::Lower: return reading.toLower();
    }
    return reading;
}

QChar gbLetterOf(QChar ch)
{
    static QTextCodec *const codec = QTextCodec::codecForName("GB18030");
    if (!codec)
        return QLatin1Char('*');
    const QByteArray bytes = codec->fromUnicode(QString(ch));
    if (bytes.size() < 2)
        return QLatin1Char('*');
    // The casts to uchar matter where char is signed: the bytes D6 D0 must give 0xD6D0, while a
    // sign-extended second byte would overwrite the first one in the OR.
    const quint16 code = quint16((uchar(bytes.at(0)) << 8) | uchar(bytes.at(1)));
    return gbInitialLetter(code);
}

} // namespace

const PinyinTable &PinyinTable::instance()
{
    static const PinyinTable table(QStringLiteral(":/Files/res/Files/Mandarin.dat"));
    return table;
}

PinyinTable::PinyinTable(const QString &path)
{
    load(path);
}

void PinyinTable::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcCore, "cannot open %s: %s", qUtf8Printable(path), qUtf8Printable(file.errorString()));
        return;
    }
    QTextStream in(&file);
    in.setCodec("UTF-8");
    QString line;
    while (in.readLineInto(&line)) {
        const int tab = line.indexOf(QLatin1Char('\t'));
        if (tab <= 0)
            continue;
        bool ok = false;
        const uint key = line.leftRef(tab).toUInt(&ok, 16);
        if (!ok)
            continue;
        const QStringList readings = line.mid(tab + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Keeps every stored list non-empty, which forms() relies on: it takes an index modulo the
        // list's size and would otherwise divide by zero.
        if (readings.isEmpty())
            continue;
        m_readings.insert(key, readings);
    }
}

QStringList PinyinTable::forms(const QString &name, Mode mode) const
{
    QStringList list;
    QStringList own(QString(1, QChar())); // a unit that stands for itself
    // A character beyond U+FFFF arrives as two surrogate units; neither is in the Han range, so
    // both are appended in turn and the pair stays whole.
    for (const QChar ch : name) {
        const ushort unit = ch.unicode();
        const bool han = unit >= kFirstHan && unit <= kLastHan;
        const QStringList *readings = &own;
        if (han && m_readings.isEmpty()) {
            // No table: only the first letter of the GB2312 order is known,
            // and it goes onto the one form there is.
            const QChar letter = gbLetterOf(ch);
            if (list.isEmpty())
                list.append(QString(letter));
            else
                list.first().append(letter);
            continue;
        }
        if (han) {
            const auto it = m_readings.constFind(unit);
            if (it == m_readings.constEnd())
                continue;
            readings = &it.value();
        } else {
            own.first() = QString(ch);
        }

        const int n = readings->size();
        // One empty form to extend; multiplying an empty list would leave it empty for good.
        if (list.isEmpty())
            list.append(QString());
        // Tested before multiplying, so the list can end above the limit: ten characters with two
        // readings each give 1024 forms, and from the eleventh on the forms only get longer.
        if (list.size() > kFormLimit) {
            for (int i = 0; i < list.size(); ++i)
                list[i].append(inMode(readings->at(i % n), mode));
            continue;
        }
        if (n == 1) {
            const QString part = inMode(readings->first(), mode);
            for (QString &form : list)
                form.append(part);
            continue;
        }
        QStringList grown;
        grown.reserve(list.size() * n);
        for (int k = 0; k < n; ++k) {
            const QString part = inMode(readings->at(k), mode);
            // The earlier forms vary fastest: forms A, B with readings X, Y become AX, BX, AY, BY.
            for (const QString &form : qAsConst(list))
                grown.append(form + part);
        }
        list.swap(grown);
    }
    return list;
}
