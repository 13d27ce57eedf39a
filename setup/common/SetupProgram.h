#pragma once

// Which setup program is running: the uninstaller and the updater share
// the frame, the message box, the texts and the utilities but name their
// skin files, string bundle and message-box title differently. Each
// program sets its kind first thing in main (tests set it per case).

#include <QString>

enum class SetupProgram {
    Uninstaller,
    Updater,
};

void SetSetupProgram(SetupProgram program);
SetupProgram CurrentSetupProgram();

// The uninstaller's only language ("zh_CN"); it names the uninstaller's
// skin files.
QString SetupLanguageCode();

// The compiled-in skin archive and string bundle of a program.
QString SkinArchiveResource(SetupProgram program);
QString LangBundleResource(SetupProgram program);

// Hands the current program's skin archive to the toolkit as its resource
// source (resource folder: the current folder followed by "/Res/skin_uninst/"
// for the uninstaller, "/Skin/" for the updater). A missing or unreadable
// archive leaves the toolkit without skin; nothing is reported.
void LoadSkinResources();
