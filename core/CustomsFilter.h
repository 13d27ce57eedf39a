#pragma once

// The working form of a custom partition's rules and the tests that decide
// which entries of its folder it shows. Files pass the temporary-file,
// recent-days, extension and keyword tests in that order; folders only the
// keyword test.

#include "core/CardTypes.h"

#include <QString>
#include <QStringList>

class QFileInfo;

struct CustomsFilter
{
    QString organizeDir;
    bool extFilterActive = false; // the extension test applies
    QStringList exts;             // each with its dot (".pdf")
    QStringList keywords;
    bool hideTemp = true;
    bool recentOnly = false;
    int recentDays = 30;
};

// Copies the rules; the extension test applies only for a type other than 0
// with a non-empty list, so type 0 and an empty own list show every file.
CustomsFilter makeCustomsFilter(const QCustomsData &rules);

// The test for one file. Its extension is "." and the lower-cased text after
// the last "." of the name ("." for a name without one). Rejected: with
// hideTemp, ".tmp", ".log" and ".cache" files and names beginning with "~$";
// with recentOnly, files last modified before now minus recentDays days;
// with the extension test, an extension not in the list (any case). The
// rest is accepted when matchesCustomsKeywords holds for the name.
bool matchesCustomsFilter(const QFileInfo &file, const CustomsFilter &filter);

// True for an empty list, else when a non-empty keyword occurs in the name
// (any case); empty keywords match nothing.
bool matchesCustomsKeywords(const QString &name, const QStringList &keywords);
