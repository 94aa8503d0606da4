/* Runs inside every web process. Each request a page sends (redirects included) goes to
 * the app over a Unix socket first; the app answers the URL and the exact header fields to
 * send, or that the request is cancelled. No answer within a few seconds, or a broken
 * connection, cancels the request: a request never leaves unseen.
 *
 * Frames on the socket: a 4-byte big-endian length, then fields, each a 4-byte big-endian
 * length and its bytes. The first frame of a connection is ("hello", token); then
 * ("request", page id, resource id, method, URL, redirect URL, redirect status, name,
 * value, ...) is answered by ("send", URL, name, value, ...) or ("cancel"). */
#include <errno.h>
#include <poll.h>
#include <stdint.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <webkit/webkit-web-process-extension.h>

enum {
  maximum_frame_bytes = 1 << 20,
  answer_timeout_ms = 10000,
};

static char* socket_path;
static char* token;
static int connection = -1;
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

/* A frame to fill with put_text, its first 4 bytes kept for its length. */
static GByteArray* new_frame(void) {
  static const guint8 length_room[4];
  return g_byte_array_append(g_byte_array_new(), length_room, 4);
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

/* Sends the frame in one write: the app's thread wakes once for it. */
static gboolean send_frame(int fd, GByteArray* frame) {
  if (frame->len - 4 > maximum_frame_bytes) return FALSE;
  put_length(frame->data, frame->len - 4);
  return write_all(fd, frame->data, frame->len);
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
}

static gboolean ensure_connection(void) {
  if (connection >= 0) return TRUE;
  if (!socket_path || strlen(socket_path) >= sizeof(((struct sockaddr_un*)0)->sun_path)) return FALSE;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return FALSE;
  struct sockaddr_un address = {.sun_family = AF_UNIX};
  strcpy(address.sun_path, socket_path);
  GByteArray* hello = new_frame();
  put_text(hello, "hello");
  put_text(hello, token);
  const gboolean ready = connect(fd, (struct sockaddr*)&address, sizeof address) == 0 && send_frame(fd, hello);
  g_byte_array_unref(hello);
  if (!ready) {
    close(fd);
    return FALSE;
  }
  connection = fd;
  return TRUE;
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
    GPtrArray* answer = send_frame(connection, frame) ? receive_frame(connection, now_ms() + answer_timeout_ms) : NULL;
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
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), NULL);
}
