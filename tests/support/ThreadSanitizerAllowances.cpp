// Linked into every test program of the ThreadSanitizer build. ThreadSanitizer lets pass the
// races it sees inside fontconfig: pango starts fontconfig on a thread of its own while the
// first text is drawn on the main thread, and fontconfig orders the two with atomic
// operations of its own, which a library built without the sanitizer does not show it. Only
// frames inside fontconfig are matched; our code never calls fontconfig itself.
extern "C" const char* __tsan_default_suppressions() { return "race:libfontconfig.so\n"; }
