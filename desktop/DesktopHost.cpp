#include "DesktopHost.h"

namespace {
DesktopHost::Provider g_provider = nullptr;
} // namespace

DesktopHost::~DesktopHost() = default;

DesktopHost *DesktopHost::instance()
{
    return g_provider ? g_provider() : nullptr;
}

void DesktopHost::setProvider(Provider provider)
{
    g_provider = provider;
}
