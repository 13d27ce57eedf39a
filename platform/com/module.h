#pragma once

// Loaded code modules: loading a shared library by its exact path, looking
// up its exported functions, unloading it, and the file a piece of loaded
// code comes from (how a library learns its own path, to register it).
// Free of Qt.

#include <string>

namespace platform {

class LoadedModule
{
public:
    // Loads the library at `path` (exactly that file: no search, no added
    // prefix or suffix), its symbols kept to itself. isLoaded() tells
    // whether it worked, errorString() why not.
    explicit LoadedModule(const std::string &path);
    // Unloads the library unless release() was called.
    ~LoadedModule();
    LoadedModule(const LoadedModule &) = delete;
    LoadedModule &operator=(const LoadedModule &) = delete;

    bool isLoaded() const { return m_handle != nullptr; }
    const std::string &errorString() const { return m_error; }
    // The address of the exported function `name`; null when there is none.
    void *symbol(const char *name) const;
    // Keeps the library loaded for the rest of the process.
    void release() { m_handle = nullptr; }

private:
    void *m_handle = nullptr;
    std::string m_error;
};

// The absolute path of the executable or shared library that holds
// `address` (a function or object of it); empty when it cannot be told.
std::string modulePathOf(const void *address);

} // namespace platform
