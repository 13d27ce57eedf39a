#pragma once

// The province and city names behind the profile's region field: 36
// provinces ("未知" first, "国外" last) and their cities in display order.
// Both are built during static initialisation and never change afterwards,
// so they may be read from any thread.

#include <QMap>
#include <QString>
#include <QStringList>

// The provinces in display order.
const QStringList &ProvinceList();
// Province name -> its cities; a name that is not a key has no cities.
const QMap<QString, QStringList> &RegionTable();
