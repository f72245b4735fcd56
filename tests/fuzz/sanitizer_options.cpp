// The sanitizers' settings, built into every checked binary so that a run needs no environment:
// the first finding ends the process with a failure, with its stack. The leaks reported are the
// program's own: the system libraries' caches that live as long as the process (fontconfig, GLib's
// type system, libgsf's) are not.
// A test process keeps the memory it has freed until it ends: handed back to the system every
// few seconds, it was taken again at once, a page fault for each page, and that took a sixth of
// the checked tests' time. What is checked does not change: freed blocks still wait in
// quarantine, poisoned. The fuzzers, which run for hours under a memory limit, give it back.
#ifdef TARVOMELIN_FUZZING
#define TARVOMELIN_ASAN_RELEASE ""
#else
#define TARVOMELIN_ASAN_RELEASE ":allocator_release_to_os_interval_ms=-1"
#endif

extern "C" const char* __asan_default_options() {
    return "halt_on_error=1:abort_on_error=0:detect_leaks=1:detect_stack_use_after_return=0:"
           "allocator_may_return_null=1:check_initialization_order=1" TARVOMELIN_ASAN_RELEASE;
}

extern "C" const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1";
}

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libgio-2.0.so\n"
           "leak:libgsf-1.so\n"
           "leak:libgtk-3.so\n"
           "leak:libgdk-3.so\n"
           "leak:libwebkit2gtk-4.1.so\n"
           "leak:libjavascriptcoregtk-4.1.so\n"
           "leak:libpoppler.so\n";
}
