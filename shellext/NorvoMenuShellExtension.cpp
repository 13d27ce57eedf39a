// The folder-background context-menu extension, loaded by the file manager's host.
extern "C" __attribute__((visibility("default"))) int NorvoMenuShellExtensionVersion()
{
    return 0x030709;
}
