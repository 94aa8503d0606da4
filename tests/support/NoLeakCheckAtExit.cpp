// Linked into the web view's own test program, for its AddressSanitizer build: its leaks are
// not looked for when its test ends. Its tests end moments after a page has loaded, while the
// engine is still starting and stopping threads of its own, and stopping those for the check
// has crashed the leak checker's tracer. The browser's tests, which run the same engine
// longer, still have their leaks looked for.
extern "C" bool vexmoSkipsTheLeakCheckAtExit() { return true; }
