#pragma once

// Loads a setup program's compiled-in skin as the toolkit's resource source
// for one test, and builds windows from it.

#include "setup/common/CSetupWindowFrame.h"
#include "setup/common/SetupProgram.h"
#include "setup/common/StringTable.h"

#include "platform/duilib/UIManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

class SkinScope
{
public:
    explicit SkinScope(SetupProgram program)
    {
        SetSetupProgram(program);
        StringTable::instance().Reset();
        DuiLib::CPaintManagerUI::ResetResources();
        LoadSkinResources();
    }
    ~SkinScope()
    {
        DuiLib::CPaintManagerUI::ResetResources();
        StringTable::instance().Reset();
        ResetSetupWindowClosing();
    }
};

// Lets posted layout and paint work run.
inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
}

// Saves a screenshot when NORVO_SCREENSHOT_DIR names a folder.
inline void saveShot(const QImage &image, const QString &name)
{
    const QString dir = qEnvironmentVariable("NORVO_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
}
