#include "module.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>

namespace platform {

LoadedModule::LoadedModule(const std::string &path)
{
    // A name without a slash would be searched for on the library path.
    if (path.empty() || path.find('/') == std::string::npos) {
        m_error = "not a path to a library: \"" + path + "\"";
        return;
    }
    m_handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char *error = ::dlerror();
        m_error = error ? error : "cannot load " + path;
    }
}

LoadedModule::~LoadedModule()
{
    if (m_handle)
        ::dlclose(m_handle);
}

void *LoadedModule::symbol(const char *name) const
{
    return m_handle && name ? ::dlsym(m_handle, name) : nullptr;
}

std::string modulePathOf(const void *address)
{
    Dl_info info = {};
    if (!address || ::dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname)
        return std::string();
    const std::string name = info.dli_fname;
    if (name[0] == '/')
        return name;
    // Loaded by a relative name: resolve it the way the loader did, against
    // the working folder.
    char resolved[PATH_MAX];
    if (!::realpath(name.c_str(), resolved))
        return std::string();
    return resolved;
}

} // namespace platform
