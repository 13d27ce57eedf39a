#pragma once

// Where an update download hands its progress reports.

#include "account/UpdateTypes.h"

class IUpdateBridge
{
public:
    virtual ~IUpdateBridge() = default;
    virtual void reportProgress(const QUpdateProgressInfo &info) = 0;
};
