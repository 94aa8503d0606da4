// Linked into the test programs that run GStreamer or GDBus, for their AddressSanitizer
// builds. LeakSanitizer lets two things pass:
// - what shared libraries' constructors allocated: GLib abandons the first block of its quark
//   table, which its constructor made, once the table grows (as GStreamer makes it grow), so
//   that readers never need a lock. Matching that needs whole allocation stacks, as GLib is
//   built without the frame pointers the fast unwinder follows.
// - the sanitizer's own bookkeeping of a thread that is starting as the process ends (the
//   desktop's media-controls thread of a test that ends just after starting it).
extern "C" const char* __lsan_default_suppressions() { return "leak:_dl_init\nleak:GetThreadStackAndTls\n"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
