/* Runs inside every web process. Each request a page sends (redirects included) goes to
 * the app first, through the mailbox it shares with the app (RequestHookMailbox.h) or, where
 * none could be made, over the hook's Unix socket; the app answers the URL and the exact
 * header fields to send, or that the request is cancelled. No answer within a few seconds,
 * or a broken connection, cancels the request: a request never leaves unseen.
 *
 * Frames on the socket: a 4-byte big-endian length, then fields, each a 4-byte big-endian
 * length and its bytes. The first frame of a connection is ("hello", token); then
 * ("request", page id, resource id, method, URL, redirect URL, redirect status, name,
 * value, ...) is answered by ("send", URL, name, value, ...) or ("cancel"). */
#define _GNU_SOURCE /* memfd_create */
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdint.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <webkit/webkit-web-process-extension.h>

#include "RequestHookMailbox.h"

enum {
  maximum_frame_bytes = 1 << 20,
  answer_timeout_ms = 10000,
  /* The app answers within microseconds while its thread is awake; a thread that slept
   * meanwhile costs tens of them to wake, more on a virtual machine, for every request of a
   * page. So the answer is first looked for without sleeping, this long at most; not on a
   * single processor, where that would only keep the app from answering. */
  answer_spin_limit_us = 200,
};

static char* socket_path;
static char* token;
static int connection = -1;
static struct request_hook_mailbox* mailbox; /* the connection's, when it has one */
static guint32 questions_asked;
static gint64 answer_spin_limit;
static gint64 answer_spin; /* adapted to how soon answers come: see ask_through_mailbox */
static guint64 next_resource_id = 1;
static GMutex connection_lock;

static void put_length(guint8* at, guint32 length) {
  at[0] = (guint8)(length >> 24);
  at[1] = (guint8)(length >> 16);
  at[2] = (guint8)(length >> 8);
  at[3] = (guint8)length;
}

static guint32 read_length(const guint8* bytes) {
  return ((guint32)bytes[0] << 24) | ((guint32)bytes[1] << 16) | ((guint32)bytes[2] << 8) | (guint32)bytes[3];
}

/* A frame to fill with put_text, its first 4 bytes kept for its length; room for a request's
 * usual fields from the start, so that filling it seldom moves it. */
static GByteArray* new_frame(void) {
  static const guint8 length_room[4];
  return g_byte_array_append(g_byte_array_sized_new(2048), length_room, 4);
}

static void put_text(GByteArray* frame, const char* text) {
  const size_t length = text ? strlen(text) : 0;
  guint8 header[4];
  put_length(header, (guint32)length);
  g_byte_array_append(frame, header, 4);
  g_byte_array_append(frame, (const guint8*)(text ? text : ""), (guint)length);
}

static gboolean write_all(int fd, const guint8* bytes, size_t length) {
  while (length > 0) {
    const ssize_t written = send(fd, bytes, length, MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return FALSE;
    bytes += written;
    length -= (size_t)written;
  }
  return TRUE;
}

/* Puts the frame's length in its first 4 bytes; FALSE when it is too long to send. */
static gboolean seal_frame(GByteArray* frame) {
  if (frame->len - 4 > maximum_frame_bytes) return FALSE;
  put_length(frame->data, frame->len - 4);
  return TRUE;
}

/* Sends the frame in one write: the app's thread wakes once for it. */
static gboolean send_frame(int fd, GByteArray* frame) {
  return seal_frame(frame) && write_all(fd, frame->data, frame->len);
}

/* The "hello" frame, with the mailbox's memory (when `memory` is not -1) beside its bytes. */
static gboolean send_hello(int fd, int memory) {
  GByteArray* hello = new_frame();
  put_text(hello, "hello");
  put_text(hello, token);
  seal_frame(hello);
  struct iovec bytes = {.iov_base = hello->data, .iov_len = hello->len};
  struct msghdr message = {.msg_iov = &bytes, .msg_iovlen = 1};
  union {
    struct cmsghdr header;
    char room[CMSG_SPACE(sizeof(int))];
  } control;
  if (memory >= 0) {
    memset(&control, 0, sizeof control);
    message.msg_control = control.room;
    message.msg_controllen = sizeof control.room;
    struct cmsghdr* rights = CMSG_FIRSTHDR(&message);
    rights->cmsg_level = SOL_SOCKET;
    rights->cmsg_type = SCM_RIGHTS;
    rights->cmsg_len = CMSG_LEN(sizeof(int));
    memcpy(CMSG_DATA(rights), &memory, sizeof(int));
  }
  ssize_t written;
  do {
    written = sendmsg(fd, &message, MSG_NOSIGNAL);
  } while (written < 0 && errno == EINTR);
  /* The rest, in the rare case the socket took only part of it. */
  const gboolean sent = written > 0 && write_all(fd, hello->data + written, hello->len - (size_t)written);
  g_byte_array_unref(hello);
  return sent;
}

static gint64 now_ms(void) { return g_get_monotonic_time() / 1000; }

/* The fields of a frame's body as NUL-terminated strings, or NULL when they do not fill it. */
static GPtrArray* fields_of(const guint8* body, guint32 length) {
  GPtrArray* fields = g_ptr_array_new_with_free_func(g_free);
  guint32 at = 0;
  while (at < length) {
    if (length - at < 4 || read_length(body + at) > length - at - 4) {
      g_ptr_array_unref(fields);
      return NULL;
    }
    const guint32 size = read_length(body + at);
    at += 4;
    g_ptr_array_add(fields, g_strndup((const char*)body + at, size));
    at += size;
  }
  return fields;
}

/* The answer's fields, taken as they arrive (mostly in one read), or NULL when no whole,
 * well-formed frame, and nothing more, comes before `deadline` (monotonic milliseconds). */
static GPtrArray* receive_frame(int fd, gint64 deadline) {
  GByteArray* received = g_byte_array_new();
  GPtrArray* fields = NULL;
  for (;;) {
    if (received->len >= 4) {
      const guint32 length = read_length(received->data);
      if (length > maximum_frame_bytes || received->len - 4 > length) break;
      if (received->len - 4 == length) {
        fields = fields_of(received->data + 4, length);
        break;
      }
    }
    const gint64 left = deadline - now_ms();
    if (left <= 0) break;
    struct pollfd waiting = {.fd = fd, .events = POLLIN};
    const int ready = poll(&waiting, 1, (int)left);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    guint8 chunk[16384];
    const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    g_byte_array_append(received, chunk, (guint)got);
  }
  g_byte_array_unref(received);
  return fields;
}

static void drop_connection(void) {
  if (connection >= 0) close(connection);
  connection = -1;
  if (mailbox) munmap(mailbox, sizeof *mailbox);
  mailbox = NULL;
}

/* A new mailbox, mapped at `mailbox`; its memory's descriptor, or -1 when none could be made.
 * Sealed so that nobody can shrink it under the app's reads. */
static int make_mailbox(void) {
  const int memory = memfd_create("vexmo-request-hook", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (memory < 0) return -1;
  void* mapped = MAP_FAILED;
  if (ftruncate(memory, sizeof *mailbox) == 0 &&
      fcntl(memory, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) == 0) {
    mapped = mmap(NULL, sizeof *mailbox, PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0);
  }
  if (mapped == MAP_FAILED) {
    close(memory);
    return -1;
  }
  mailbox = mapped;
  questions_asked = 0;
  return memory;
}

static gboolean ensure_connection(void) {
  if (connection >= 0) return TRUE;
  if (!socket_path || strlen(socket_path) >= sizeof(((struct sockaddr_un*)0)->sun_path)) return FALSE;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return FALSE;
  struct sockaddr_un address = {.sun_family = AF_UNIX};
  strcpy(address.sun_path, socket_path);
  connection = fd;
  /* The app keeps its own reference to the memory: ours goes once it is sent. */
  const int memory = make_mailbox();
  const gboolean ready = connect(fd, (struct sockaddr*)&address, sizeof address) == 0 && send_hello(fd, memory);
  if (memory >= 0) close(memory);
  if (!ready) drop_connection();
  return ready;
}

static void put_request(GByteArray* frame, WebKitWebPage* page, WebKitURIRequest* request,
                        WebKitURIResponse* redirect) {
  char number[32];
  put_text(frame, "request");
  g_snprintf(number, sizeof number, "%" G_GUINT64_FORMAT, webkit_web_page_get_id(page));
  put_text(frame, number);
  g_snprintf(number, sizeof number, "%" G_GUINT64_FORMAT, next_resource_id++);
  put_text(frame, number);
  put_text(frame, webkit_uri_request_get_http_method(request));
  put_text(frame, webkit_uri_request_get_uri(request));
  put_text(frame, redirect ? webkit_uri_response_get_uri(redirect) : "");
  if (redirect) {
    g_snprintf(number, sizeof number, "%u", webkit_uri_response_get_status_code(redirect));
    put_text(frame, number);
  } else {
    put_text(frame, "");
  }
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  if (!headers) return;
  SoupMessageHeadersIter iter;
  const char* name;
  const char* value;
  soup_message_headers_iter_init(&iter, headers);
  while (soup_message_headers_iter_next(&iter, &name, &value)) {
    put_text(frame, name);
    put_text(frame, value);
  }
}

/* Sleeps until the mailbox's answer to question `number` is in, woken by the app's byte on
 * the socket; FALSE when the connection broke or `deadline` (monotonic milliseconds) passed. */
static gboolean sleep_until_answered(guint32 number, gint64 deadline) {
  while (__atomic_load_n(&mailbox->answered, __ATOMIC_SEQ_CST) != number) {
    const gint64 left = deadline - now_ms();
    if (left <= 0) return FALSE;
    struct pollfd waiting = {.fd = connection, .events = POLLIN};
    const int ready = poll(&waiting, 1, (int)left);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return FALSE;
    guint8 wakes[64];
    const ssize_t got = recv(connection, wakes, sizeof wakes, MSG_DONTWAIT);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return FALSE;
  }
  return TRUE;
}

/* Asks the question in `frame` through the mailbox: the answer's fields, or NULL when none
 * came in time. */
static GPtrArray* ask_through_mailbox(GByteArray* frame, gint64 deadline) {
  if (!seal_frame(frame) || frame->len > sizeof mailbox->frame) return NULL;
  memcpy(mailbox->frame, frame->data, frame->len);
  const guint32 number = ++questions_asked;
  __atomic_store_n(&mailbox->asked, number, __ATOMIC_SEQ_CST);
  if (__atomic_load_n(&mailbox->app_sleeping, __ATOMIC_SEQ_CST) && !write_all(connection, (const guint8*)"?", 1)) {
    return NULL;
  }
  const gint64 asked_at = g_get_monotonic_time();
  while (__atomic_load_n(&mailbox->answered, __ATOMIC_SEQ_CST) != number) {
    if (g_get_monotonic_time() - asked_at < answer_spin) continue;
    __atomic_store_n(&mailbox->extension_sleeping, 1, __ATOMIC_SEQ_CST);
    const gboolean answered = sleep_until_answered(number, deadline);
    __atomic_store_n(&mailbox->extension_sleeping, 0, __ATOMIC_SEQ_CST);
    if (!answered) return NULL;
  }
  /* Spinning pays while answers come within the limit. On a busy machine, where they come
   * later, it would only take the processor from the app's thread: there it halves with
   * every late answer. */
  answer_spin = g_get_monotonic_time() - asked_at <= answer_spin_limit ? answer_spin_limit : answer_spin / 2;
  const guint32 length = read_length(mailbox->frame);
  return length <= sizeof mailbox->frame - 4 ? fields_of(mailbox->frame + 4, length) : NULL;
}

/* Applies ("send", URL, name, value, ...); FALSE for any other answer. */
static gboolean apply_answer(WebKitURIRequest* request, GPtrArray* answer) {
  if (answer->len < 2 || answer->len % 2 != 0 || strcmp(g_ptr_array_index(answer, 0), "send") != 0) return FALSE;
  webkit_uri_request_set_uri(request, g_ptr_array_index(answer, 1));
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  if (!headers) return TRUE;
  soup_message_headers_clear(headers);
  for (guint i = 2; i + 1 < answer->len; i += 2) {
    soup_message_headers_append(headers, g_ptr_array_index(answer, i), g_ptr_array_index(answer, i + 1));
  }
  return TRUE;
}

/* TRUE cancels the request. */
static gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse* redirect,
                                gpointer unused) {
  (void)unused;
  g_mutex_lock(&connection_lock);
  gboolean cancel = TRUE;
  if (ensure_connection()) {
    GByteArray* frame = new_frame();
    put_request(frame, page, request, redirect);
    const gint64 deadline = now_ms() + answer_timeout_ms;
    GPtrArray* answer = mailbox                          ? ask_through_mailbox(frame, deadline)
                        : send_frame(connection, frame) ? receive_frame(connection, deadline)
                                                        : NULL;
    g_byte_array_unref(frame);
    if (answer) {
      cancel = !apply_answer(request, answer);
      g_ptr_array_unref(answer);
    } else {
      /* A late answer would be taken for the next request's. */
      drop_connection();
    }
  }
  g_mutex_unlock(&connection_lock);
  return cancel;
}

static void on_page_created(WebKitWebProcessExtension* extension, WebKitWebPage* page, gpointer unused) {
  (void)extension;
  (void)unused;
  g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), NULL);
}

G_MODULE_EXPORT void webkit_web_process_extension_initialize_with_user_data(WebKitWebProcessExtension* extension,
                                                                            const GVariant* data) {
  /* Without the app's address every request is cancelled, rather than sent unseen. */
  if (data && g_variant_is_of_type((GVariant*)data, G_VARIANT_TYPE("(ss)"))) {
    g_variant_get((GVariant*)data, "(ss)", &socket_path, &token);
  }
  answer_spin_limit = sysconf(_SC_NPROCESSORS_ONLN) > 1 ? answer_spin_limit_us : 0;
  answer_spin = answer_spin_limit;
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), NULL);
}
