// Run-time defaults of the sanitizers, compiled into every program of a
// sanitizer build: the first report ends the process (so a test that meets
// one fails), reports carry a stack, and the leak checker reads the
// suppressions that name leaks of Qt's own platform plugins.
extern "C" {

const char *__asan_default_options()
{
    // intercept_tls_get_addr=0: the leak checker's walk of the dynamic TLS
    // of a library that was loaded and unloaded again (the shell extension)
    // faults in this compiler's runtime.
    return "halt_on_error=1:abort_on_error=0:detect_leaks=1"
           ":detect_stack_use_after_return=0:check_initialization_order=1:intercept_tls_get_addr=0";
}

const char *__ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

const char *__lsan_default_options()
{
    return "suppressions=" NORVO_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

} // extern "C"
