// Linked into the test programs that run the web engine, for their AddressSanitizer builds.
// LeakSanitizer lets pass what the web engine, its JavaScript engine and fontconfig keep in
// caches for the process's life and never free. The fast unwinder stays on: unwinding every
// allocation of the engine in full would make its tests time out. It stops in GLib, built
// without frame pointers, so a block the engine takes through g_malloc shows no caller past
// it; such reports are let pass as GLib's.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:_dl_init\nleak:libwebkitgtk-6.0.so\nleak:libjavascriptcoregtk-6.0.so\nleak:libfontconfig.so\n"
         "leak:g_malloc\n";
}
