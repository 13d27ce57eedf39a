/*
 * Keeps the installed host in one file-local pointer that the two functions share.
 */
#include "todo/ITodoCardHost.h"

namespace {

ITodoCardHost *g_host = nullptr;

} // namespace

ITodoCardHost::~ITodoCardHost() = default;

ITodoCardHost *todoCardHost()
{
    return g_host;
}

void setTodoCardHost(ITodoCardHost *host)
{
    g_host = host;
}
