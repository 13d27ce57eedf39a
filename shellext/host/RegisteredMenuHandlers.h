#pragma once

// The folder-background menu handlers registered in the classes hive:
// the subkeys of Directory\Background\shellex\ContextMenuHandlers in the
// order of their names, each with the class in its default value and the
// class's library in CLSID\{...}\InProcServer32.

#include <QString>

#include <vector>

struct RegisteredMenuHandler
{
    QString library;
    QString clsid;
};

std::vector<RegisteredMenuHandler> registeredBackgroundMenuHandlers();
