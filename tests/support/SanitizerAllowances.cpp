// Linked into the test programs that run GStreamer or GDBus, for their AddressSanitizer
// builds. LeakSanitizer lets pass:
// - what shared libraries' constructors allocated, matched by the dynamic loader's frames
//   beneath them: GLib abandons the first block of its quark table, which its constructor
//   made, once the table grows (as GStreamer makes it grow), so that readers never need a
//   lock. The loader is matched by its file, not by a function's name: without the C
//   library's debug symbols (a fresh machine has none) its frames have no names. Only code
//   run while a library loads sits above it, never ours, which is linked into the program.
//   Matching needs whole allocation stacks, as GLib is built without the frame pointers the
//   fast unwinder follows. Interned strings are kept for the process's life by design, and
//   the block of them GStreamer's start made is abandoned too when a window's toolkit makes
//   the table grow further.
// - the sanitizer's own bookkeeping of a thread that is starting as the process ends (the
//   desktop's media-controls thread of a test that ends just after starting it).
// - GIO's shared MIME database: a type lookup made five seconds or more after GIO last
//   checked the database may read it again, and what the earlier read held is then reported
//   (tests slowed down by the sanitizer run that long).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:/ld-linux-\nleak:GetThreadStackAndTls\nleak:g_content_type_guess\nleak:g_intern_string\n";
}
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
