// Linked into the test programs that run the web engine (the web view's and the browser's),
// for their AddressSanitizer build: their leaks are not looked for when their test ends. Their
// tests end while the engine is still starting and stopping threads of its own, and stopping
// those for the check has crashed the leak checker's tracer, in both programs. Their tests
// still run under AddressSanitizer and UndefinedBehaviorSanitizer; the leaks of the code they
// share with the app are looked for by the other programs.
extern "C" bool vexmoSkipsTheLeakCheckAtExit() { return true; }
