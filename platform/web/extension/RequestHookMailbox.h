/* The request hook's mailbox: memory that a web process and the app share, so that a
 * question and its answer pass without a system call while the other side is awake.
 * Included by the extension (C) and by the app (C++).
 *
 * The extension makes it (a sealed memfd that cannot shrink, so the app can never be cut
 * short while it reads) and hands it over with its "hello" on the hook's socket. Then, one
 * question at a time: the extension writes the question's frame at `frame` and stores the
 * question's number in `asked`; the app copies the frame out, writes its answer's frame in
 * the same place and stores that number in `answered`. A side that stops looking and sleeps
 * says so first in its `*_sleeping` word; the other side, seeing it, writes one byte on the
 * socket to wake it. Every word is read and written with sequentially consistent atomics:
 * either the sleeper sees the new number, or the writer sees the sleeper. Frames are as on
 * the socket: a 4-byte big-endian length, then fields. */
#pragma once

#include <stdint.h>

enum {
  request_hook_mailbox_frame_bytes = (1 << 20) + 4,
};

struct request_hook_mailbox {
  uint32_t asked;
  uint32_t answered;
  uint32_t app_sleeping;
  uint32_t extension_sleeping;
  unsigned char frame[request_hook_mailbox_frame_bytes];
};
