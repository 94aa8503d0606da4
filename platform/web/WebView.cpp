/*
 * Runs a WebKitGTK engine view for each WebView, made lazily on the first load when a display
 * exists. Every view shares one web context and network session, built once. That setup covers the
 * sandbox check, the web-process extension pointed at the request hook server, download
 * cancelling, and a cookie mirror read by URL sessions. Engine's static signal handlers lock the
 * owning WebView, translate policy decisions, load events, failures and titles, and pass them to
 * the class registry's selectors and the delegate. A stop asked before the engine starts a load is
 * tracked through stoppedBeforeStart and silenced, so the delegate hears one cancellation.
 */
#include "platform/web/WebView.h"

#include <glib.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/base/Log.h"
#include "platform/net/HTTPCookieSource.h"
#include "platform/net/URLError.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/storage/AppHome.h"
#include "platform/web/RequestHookServer.h"
#include "platform/web/WebViewEngine.h"

namespace platform {
namespace {

// Deleter for GLib objects held in smart pointers; it drops one reference.
struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

// The engine's objects shared by every web view, made with the first engine view.
struct SharedEngine {
  WebKitWebContext* context = nullptr;
  WebKitNetworkSession* session = nullptr;
};

std::filesystem::path extensionsDirectory() {
  std::error_code error;
  // On failure read_symlink leaves an empty path, so the result is then the relative path
  // "web-extensions".
  return std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "web-extensions";
}

// The engine runs its web processes in a bubblewrap sandbox and aborts where bwrap cannot
// run ("readPIDFromPeer: Unexpected short read"); only there is the sandbox switched off.
void switchOffSandboxWhereItCannotRun() {
  // Runs bwrap with a minimal sandbox: the root bound read-only, fresh /dev and /proc, every
  // namespace unshared, running true.
  gchar* argv[] = {const_cast<gchar*>("bwrap"), const_cast<gchar*>("--ro-bind"), const_cast<gchar*>("/"),
                   const_cast<gchar*>("/"),     const_cast<gchar*>("--dev"),     const_cast<gchar*>("/dev"),
                   const_cast<gchar*>("--proc"), const_cast<gchar*>("/proc"),  const_cast<gchar*>("--unshare-all"),
                   const_cast<gchar*>("--die-with-parent"), const_cast<gchar*>("true"), nullptr};
  gint status = -1;
  const gboolean ran = g_spawn_sync(nullptr, argv, nullptr,
                                    static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                                             G_SPAWN_STDERR_TO_DEV_NULL),
                                    nullptr, nullptr, nullptr, nullptr, &status, nullptr);
  // A spawn failure, a nonzero exit or a death by signal all fall through to switching the sandbox
  // off.
  if (ran && g_spawn_check_wait_status(status, nullptr)) return;
  log("web: bwrap cannot run here, so web pages run without the engine's sandbox");
  // Set before any web context exists, since sharedEngine calls this first.
  setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 1);
}

void initializeExtensions(WebKitWebContext* context, gpointer /*unused*/) {
  const auto& hook = web_detail::RequestHookServer::shared();
  webkit_web_context_set_web_process_extensions_directory(context, extensionsDirectory().c_str());
  // Every web process's extension gets the server's socket path and launch token as two strings.
  // When the server could not start, the path is empty.
  webkit_web_context_set_web_process_extensions_initialization_user_data(
      context, g_variant_new("(ss)", hook.socketPath().c_str(), hook.token().c_str()));
}

// The engine would save the file in the user's own folders, past every hook.
void cancelDownload(WebKitNetworkSession* /*session*/, WebKitDownload* download, gpointer /*unused*/) {
  webkit_download_cancel(download);
}

// The engine's cookies as URL sessions send them, refreshed whenever the engine's change.
struct CookieMirror {
  std::mutex mutex;
  std::vector<std::string> lines;  // guarded by mutex
};

CookieMirror& cookieMirror() {
  // Allocated on the heap and never freed, so it outlives every static destructor.
  static auto* mirror = new CookieMirror;
  return *mirror;
}

std::string cookieLine(SoupCookie* cookie) {
  const char* domain = soup_cookie_get_domain(cookie);
  const std::string host = domain ? domain : "";
  GDateTime* expires = soup_cookie_get_expires(cookie);
  return (soup_cookie_get_http_only(cookie) ? "#HttpOnly_" : "") + host + "\t" +
         (host.starts_with(".") ? "TRUE" : "FALSE") + "\t" + soup_cookie_get_path(cookie) + "\t" +
         (soup_cookie_get_secure(cookie) ? "TRUE" : "FALSE") + "\t" +
         std::to_string(expires ? g_date_time_to_unix(expires) : 0) + "\t" + soup_cookie_get_name(cookie) + "\t" +
         soup_cookie_get_value(cookie);
}

void refreshCookies(WebKitCookieManager* manager, gpointer /*unused*/) {
  webkit_cookie_manager_get_all_cookies(
      manager, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer) {
        // The error is not read. A failed read yields a null list, so the mirror is replaced with
        // no lines.
        GList* cookies = webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
        std::vector<std::string> lines;
        for (GList* item = cookies; item; item = item->next) lines.push_back(cookieLine(static_cast<SoupCookie*>(item->data)));
        g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
        // The lock covers only the swap, so readers never wait on the engine's asynchronous call.
        std::lock_guard lock(cookieMirror().mutex);
        cookieMirror().lines = std::move(lines);
      },
      nullptr);
}

const SharedEngine& sharedEngine() {
  // Built once, on the first call, under the language's thread-safe static initialization.
  static const SharedEngine engine = [] {
    switchOffSandboxWhereItCannotRun();
    const auto& hook = web_detail::RequestHookServer::shared();
    SharedEngine made;
    made.context = webkit_web_context_new();
    // Before the first web process starts, or its sandbox hides the extension and the socket.
    webkit_web_context_add_path_to_sandbox(made.context, extensionsDirectory().c_str(), TRUE);
    // The hook's folder is bound read-only into the sandbox, and skipped when the server made no
    // folder.
    if (!hook.folder().empty()) webkit_web_context_add_path_to_sandbox(made.context, hook.folder().c_str(), FALSE);
    g_signal_connect(made.context, "initialize-web-process-extensions", G_CALLBACK(initializeExtensions), nullptr);
    const std::string data = apphome::libraryDirectory() + "/WebKit";
    const std::string cache = apphome::libraryDirectory() + "/Caches/WebKit";
    // Persistent data goes under Library/WebKit and the cache under Library/Caches/WebKit, both in
    // the app's home.
    made.session = webkit_network_session_new(data.c_str(), cache.c_str());
    g_signal_connect(made.session, "download-started", G_CALLBACK(cancelDownload), nullptr);
    // URL sessions send what the pages were given, so that a download is signed in as its page.
    WebKitCookieManager* cookies = webkit_network_session_get_cookie_manager(made.session);
    g_signal_connect(cookies, "changed", G_CALLBACK(refreshCookies), nullptr);
    // Fills the mirror with the cookies already stored, before any change is signalled.
    refreshCookies(cookies, nullptr);
    // Returns a copy of the lines taken under the lock, so a caller on any thread gets one
    // consistent set.
    setHTTPCookieSource([] {
      std::lock_guard lock(cookieMirror().mutex);
      return cookieMirror().lines;
    });
    return made;
  }();
  return engine;
}

WebKitSettings* newSettings() {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_user_agent(settings, WebView::ownUserAgent);
  // Their fetches would not pass the request hook.
  WebKitFeatureList* features = webkit_settings_get_all_features();
  // Only the ServiceWorkers feature is switched off; every other feature keeps the engine's
  // default.
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (std::string_view(webkit_feature_get_identifier(feature)) == "ServiceWorkers") {
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
  }
  webkit_feature_list_unref(features);
  return settings;
}

// Builds a URLRequest with the engine request's method and headers. An address that
// URL::fromString rejects gives nullopt, and the callers answer that with ignore.
std::optional<URLRequest> requestOf(WebKitURIRequest* engineRequest) {
  auto url = URL::fromString(webkit_uri_request_get_uri(engineRequest));
  if (!url) return std::nullopt;
  URLRequest request(std::move(*url));
  if (const char* method = webkit_uri_request_get_http_method(engineRequest)) request.setHTTPMethod(method);
  if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(engineRequest)) {
    SoupMessageHeadersIter iter;
    const char* name = nullptr;
    const char* value = nullptr;
    soup_message_headers_iter_init(&iter, headers);
    while (soup_message_headers_iter_next(&iter, &name, &value)) request.setValue(value, name);
  }
  return request;
}

// Each engine navigation type maps to its own value; OTHER and any value outside the switch become
// Other.
WebViewNavigationType navigationTypeOf(WebKitNavigationAction* action) {
  switch (webkit_navigation_action_get_navigation_type(action)) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
      return WebViewNavigationType::LinkClicked;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
      return WebViewNavigationType::FormSubmitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
      return WebViewNavigationType::BackForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
      return WebViewNavigationType::Reload;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
      return WebViewNavigationType::FormResubmitted;
    case WEBKIT_NAVIGATION_TYPE_OTHER:
      break;
  }
  return WebViewNavigationType::Other;
}

// "Text/HTML; charset=utf-8" -> "text/html".
std::string bareMIMEType(const char* type) {
  std::string bare = type ? type : "";
  // Without a ';', find returns npos and substr keeps the whole string.
  bare = bare.substr(0, bare.find(';'));
  // Removes whitespace anywhere in the type, not only at its ends.
  bare.erase(std::remove_if(bare.begin(), bare.end(), [](unsigned char c) { return std::isspace(c); }), bare.end());
  std::transform(bare.begin(), bare.end(), bare.begin(), [](unsigned char c) { return std::tolower(c); });
  return bare;
}

std::string uriOf(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri ? uri : "";
}

Error errorOf(const GError* error, const char* failingURL) {
  // Only the engine's own cancellation becomes URLErrorCancelled. Every other GError keeps its
  // domain name, code and message, plus the failing URL.
  if (error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_CANCELLED) {
    return makeURLError(URLErrorCancelled, failingURL ? failingURL : "");
  }
  return Error{g_quark_to_string(error->domain), error->code,
               Dictionary{{Error::localizedDescriptionKey, Value(error->message ? error->message : "")},
                          {URLErrorFailingURLStringKey, Value(failingURL ? failingURL : "")}}};
}

// Cairo's premultiplied native-endian ARGB words to plain RGBA bytes.
Bitmap bitmapOf(GdkTexture* texture) {
  Bitmap bitmap;
  bitmap.width = static_cast<std::uint32_t>(gdk_texture_get_width(texture));
  bitmap.height = static_cast<std::uint32_t>(gdk_texture_get_height(texture));
  std::vector<std::uint32_t> words(std::size_t{bitmap.width} * bitmap.height);
  // The stride is width times 4 bytes, so rows are packed with no padding.
  gdk_texture_download(texture, reinterpret_cast<guchar*>(words.data()), std::size_t{bitmap.width} * 4);
  bitmap.pixels.reserve(words.size() * 4);
  for (const std::uint32_t word : words) {
    const std::uint32_t alpha = word >> 24;
    for (const int shift : {16, 8, 0}) {
      const std::uint32_t channel = (word >> shift) & 0xff;
      // Un-premultiplies each colour channel: with alpha 128 and a stored red of 64, red becomes
      // 64 × 255 / 128 = 127. A fully transparent pixel gets 0 for every colour, and min caps any
      // excess at 255.
      bitmap.pixels.push_back(static_cast<std::uint8_t>(alpha ? std::min<std::uint32_t>(255, channel * 255 / alpha) : 0));
    }
    bitmap.pixels.push_back(static_cast<std::uint8_t>(alpha));
  }
  return bitmap;
}

}  // namespace

gboolean WebView::Engine::decidePolicy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, Engine* engine) {
  // Every handler first locks the owning WebView. Once the view is gone, the decision is ignored
  // so the engine is not left waiting.
  const auto self = engine->lockOwner();
  if (!self) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* responseDecision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    const auto request = requestOf(webkit_response_policy_decision_get_request(responseDecision));
    // A response whose request address cannot be parsed is dropped without asking the view.
    if (!request) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    // Only the main frame's main resource gets the view's main frame; any other response gets a
    // new, non-main WebFrame.
    const auto frame = webkit_response_policy_decision_is_main_frame_main_resource(responseDecision)
                           ? engine->mainFrame
                           : std::make_shared<WebFrame>(false);
    const std::string type =
        bareMIMEType(webkit_uri_response_get_mime_type(webkit_response_policy_decision_get_response(responseDecision)));
    // Takes its own reference to the decision, so the decision stays alive until the listener's
    // answer runs on the main queue. The reference is dropped with the last copy of the callback.
    std::shared_ptr<WebKitPolicyDecision> held(WEBKIT_POLICY_DECISION(g_object_ref(decision)), ObjectUnref{});
    auto listener = WebPolicyDecisionListener::make([held](WebPolicyDecisionListener::Decision answer) {
      if (answer == WebPolicyDecisionListener::Decision::Use) {
        webkit_policy_decision_use(held.get());
      } else {
        webkit_policy_decision_ignore(held.get());
      }
    });
    // TRUE tells the engine the decision is handled, even though the listener may answer later.
    self->decidePolicyForMIMEType(self->internalWebView_, type, *request, frame, listener);
    return TRUE;
  }
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* engineRequest = webkit_navigation_action_get_request(action);
  if (engine->stoppedBeforeStart) {
    // Nothing starts while a stop waits; the stopped load's own navigation ends the wait.
    webkit_policy_decision_ignore(decision);
    // Only a navigation to exactly the stopped address ends the wait; any other navigation is
    // dropped until it comes.
    if (webkit_uri_request_get_uri(engineRequest) == *engine->stoppedBeforeStart) engine->stoppedBeforeStart.reset();
    return TRUE;
  }
  const auto request = requestOf(engineRequest);
  const auto delegate = self->delegate();
  // With no delegate every parseable request is allowed; an unparseable one is always refused.
  const bool allowed =
      request && (!delegate || delegate->shouldStartLoadWithRequest(*self, *request, navigationTypeOf(action)));
  // Plain navigations are answered at once, and a refused new-window action is simply ignored.
  if (!allowed || type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    allowed ? webkit_policy_decision_use(decision) : webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // A link meant for a new window loads here; the delegate is asked again then.
  webkit_policy_decision_ignore(decision);
  // Deferred to a later main-queue turn, so the new load does not begin inside the engine's
  // signal. Only the URL is carried over, not the method or headers.
  DispatchQueue::main().async([weakSelf = engine->owner, url = request->url()] {
    if (const auto again = weakSelf.lock()) again->loadRequest(URLRequest(url));
  });
  return TRUE;
}

void WebView::Engine::loadChanged(WebKitWebView* /*view*/, WebKitLoadEvent event, Engine* engine) {
  const auto self = engine->lockOwner();
  if (!self) return;
  auto& registry = ClassRegistry::shared();
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      // This start is the load stopped before it began. It is stopped now and marked silenced, so
      // loadFailed does not report it again; stopLoading's queued task already told the
      // cancellation.
      if (engine->stoppedBeforeStart) {
        engine->stoppedBeforeStart.reset();
        engine->silenced = true;
        webkit_web_view_stop_loading(engine->view);
        return;
      }
      engine->started = true;
      engine->failed = false;
      // Kept so that commit can tell a cancelled main document from a genuine load of about:blank.
      engine->startedURI = uriOf(engine->view);
      // The load may have moved the page to a new web process, whose page id the web thread
      // learns from this address.
      web_detail::RequestHookServer::shared().expectPage(self, engine->startedURI);
      registry.send<FrameEventSignature>(*self, didStartProvisionalLoadSelector, self->internalWebView_,
                                         engine->mainFrame);
      if (const auto delegate = self->delegate()) delegate->webViewDidStartLoad(*self);
      return;
    case WEBKIT_LOAD_REDIRECTED:
      return;
    case WEBKIT_LOAD_COMMITTED:
      // A silenced load reports nothing further.
      if (engine->silenced) return;
      // A main document cancelled by the request hook commits as an empty page.
      if (uriOf(engine->view) == "about:blank" && engine->startedURI != "about:blank") {
        engine->failed = true;
        engine->tellFailure(*self, makeURLError(URLErrorCancelled, engine->startedURI));
        return;
      }
      registry.send<FrameEventSignature>(*self, didCommitLoadSelector, self->internalWebView_, engine->mainFrame);
      return;
    case WEBKIT_LOAD_FINISHED:
      engine->started = false;
      // A failed load's finish is not told, since the failure was already reported.
      if (engine->failed) return;
      registry.send<FrameEventSignature>(*self, didFinishLoadSelector, self->internalWebView_, engine->mainFrame);
      if (const auto delegate = self->delegate()) delegate->webViewDidFinishLoad(*self);
      return;
  }
}

gboolean WebView::Engine::loadFailed(WebKitWebView* /*view*/, WebKitLoadEvent /*event*/, const char* uri,
                                     GError* error, Engine* engine) {
  const auto self = engine->lockOwner();
  if (!self) return TRUE;
  engine->failed = true;
  engine->started = false;
  // Told as cancelled when it was stopped.
  if (std::exchange(engine->silenced, false)) return TRUE;
  const Error failure = errorOf(error, uri);
  log("web: the load of %s failed: %s (%s %d)", uri ? uri : "(no address)", error->message,
      g_quark_to_string(error->domain), error->code);
  engine->tellFailure(*self, failure);
  // Handled: the engine shows no error page.
  return TRUE;
}

// A failure goes to the registry's didFail selector first, then to the delegate.
void WebView::Engine::tellFailure(WebView& self, const Error& error) const {
  ClassRegistry::shared().send<FailEventSignature>(self, didFailLoadSelector, self.internalWebView_, error, mainFrame);
  if (const auto delegate = self.delegate()) delegate->didFailLoadWithError(self, error);
}

void WebView::Engine::titleChanged(GObject* /*object*/, GParamSpec* /*property*/, Engine* engine) {
  const auto self = engine->lockOwner();
  if (!self) return;
  const char* title = webkit_web_view_get_title(engine->view);
  // A missing or empty title is never sent.
  if (!title || !*title) return;
  ClassRegistry::shared().send<TitleEventSignature>(*self, didReceiveTitleSelector, self->internalWebView_,
                                                    std::string(title), engine->mainFrame);
}

gboolean WebView::Engine::contextMenu(WebKitWebView* /*view*/, WebKitContextMenu* menu, WebKitHitTestResult* /*hit*/,
                                      Engine* /*engine*/) {
  // Walks from the last item down, so removing one does not shift the positions still to visit.
  // The test before the decrement stops the loop after position 0.
  for (guint i = webkit_context_menu_get_n_items(menu); i-- > 0;) {
    WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, i);
    switch (webkit_context_menu_item_get_stock_action(item)) {
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
        // Download entries and every open-in-new-window entry are removed. The FALSE below lets
        // the engine show the rest of the menu.
        webkit_context_menu_remove(menu, item);
        break;
      default:
        break;
    }
  }
  return FALSE;
}

std::string InternalWebView::mainFrameURL() const {
  requireMainThread();
  const auto webView = webView_.lock();
  // Empty when the WebView is gone or has no engine yet.
  if (!webView || !webView->engine_) return {};
  const char* uri = webkit_web_view_get_uri(webView->engine_->view);
  return uri ? uri : "";
}

const RuntimeClass& InternalWebView::classObject() {
  static const RuntimeClass& registered = ClassRegistry::shared().registerClass(
      "InternalWebView", nullptr,
      {{"mainFrameURL",
        Implementation::of<std::string(), InternalWebView>([](InternalWebView& view) { return view.mainFrameURL(); })}});
  return registered;
}

WebView::WebView(MakeKey key, Rect frame) : View(key, frame) {}

// Tears down in order. The page leaves the hook server first, so no more questions are routed
// here. Then the handlers are disconnected so no signal reaches the Engine. Scroll reports stop
// and the engine view leaves its host before the last reference is dropped.
WebView::~WebView() {
  if (!engine_) return;
  web_detail::RequestHookServer::shared().unregisterPage(engine_->pageId);
  for (const gulong handler : engine_->handlers) g_signal_handler_disconnect(engine_->view, handler);
  engine_->stopScrollReports();
  leaveEngineViewHost();
  g_object_unref(engine_->view);
}

const RuntimeClass& WebView::classObject() {
  using Receiver = WebView;
  // The defaults registered here ignore every event and pass willSendRequest's request through
  // unchanged.
  static const RuntimeClass& registered = ClassRegistry::shared().registerClass(
      "WebView", nullptr,
      {{didStartProvisionalLoadSelector,
        Implementation::of<FrameEventSignature, Receiver>([](WebView&, const auto&, const auto&) {})},
       {didCommitLoadSelector, Implementation::of<FrameEventSignature, Receiver>([](WebView&, const auto&, const auto&) {})},
       {didFinishLoadSelector, Implementation::of<FrameEventSignature, Receiver>([](WebView&, const auto&, const auto&) {})},
       {didFailLoadSelector,
        Implementation::of<FailEventSignature, Receiver>([](WebView&, const auto&, const auto&, const auto&) {})},
       {didReceiveTitleSelector,
        Implementation::of<TitleEventSignature, Receiver>([](WebView&, const auto&, const auto&, const auto&) {})},
       {willSendRequestSelector,
        Implementation::of<WillSendRequestSignature, Receiver>(
            [](WebView&, const auto&, std::uint64_t, const URLRequest& request, const auto&) { return request; })}});
  return registered;
}

bool WebView::ensureEngine() {
  requireMainThread();
  if (engine_) return true;
  // False, with nothing made, when GDK has no default display.
  if (!gdk_display_get_default()) return false;
  const SharedEngine& shared = sharedEngine();
  auto engine = std::make_unique<Engine>();
  // shared_from_this requires that this WebView is already owned by a shared_ptr.
  const auto self = std::static_pointer_cast<WebView>(shared_from_this());
  engine->owner = self;
  std::unique_ptr<WebKitSettings, ObjectUnref> settings(newSettings());
  // g_object_ref_sink takes over the floating reference; the destructor releases it.
  engine->view = WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shared.context,
                                                                "network-session", shared.session, "settings",
                                                                settings.get(), nullptr)));
  // Handlers receive the raw Engine. Moving the unique_ptr into engine_ below keeps the same
  // object, which stays alive until the destructor disconnects the handlers.
  Engine* raw = engine.get();
  engine->handlers = {
      g_signal_connect(engine->view, "decide-policy", G_CALLBACK(Engine::decidePolicy), raw),
      g_signal_connect(engine->view, "load-changed", G_CALLBACK(Engine::loadChanged), raw),
      g_signal_connect(engine->view, "load-failed", G_CALLBACK(Engine::loadFailed), raw),
      g_signal_connect(engine->view, "notify::title", G_CALLBACK(Engine::titleChanged), raw),
      g_signal_connect(engine->view, "context-menu", G_CALLBACK(Engine::contextMenu), raw),
  };
  engine->reportScrolling();
  // The page id is read before registerPage, so the hook server can route this page's questions to
  // this view.
  engine->pageId = webkit_web_view_get_page_id(engine->view);
  internalWebView_ = std::make_shared<InternalWebView>(self);
  engine_ = std::move(engine);
  web_detail::RequestHookServer::shared().registerPage(engine_->pageId, self);
  engine_->desktopWindowOpened = NotificationCenter::defaultCenter().addObserver(
      DesktopWindow::didOpenNotification, nullptr, [weakSelf = engine_->owner](const Notification&) {
        if (const auto opened = weakSelf.lock()) opened->placeEngineView();
      });
  placeEngineView();
  return true;
}

// Reported on a later main-queue turn, so the caller's load call returns first. Only the delegate
// hears it, not the registry.
void WebView::failWithoutEngine(const std::string& failingURL) {
  DispatchQueue::main().async([weakSelf = weak_from_this(), failingURL] {
    const auto self = std::static_pointer_cast<WebView>(weakSelf.lock());
    if (!self) return;
    const Error failure = makeURLError(URLErrorUnknown, failingURL, "no display to show web pages on");
    if (const auto delegate = self->delegate()) delegate->didFailLoadWithError(*self, failure);
  });
}

void WebView::loadRequest(const URLRequest& request) {
  requireMainThread();
  if (!ensureEngine()) return failWithoutEngine(request.url().absoluteString());
  engine_->loadAsked();
  // Only the URL reaches the engine; the request's method, headers and body are not passed.
  WebKitURIRequest* engineRequest = webkit_uri_request_new(request.url().absoluteString().c_str());
  webkit_web_view_load_request(engine_->view, engineRequest);
  g_object_unref(engineRequest);
}

void WebView::loadHTMLString(const std::string& html, const std::optional<URL>& baseURL) {
  requireMainThread();
  if (!ensureEngine()) return failWithoutEngine(baseURL ? baseURL->absoluteString() : "");
  engine_->loadAsked();
  webkit_web_view_load_html(engine_->view, html.c_str(), baseURL ? baseURL->absoluteString().c_str() : nullptr);
}

void WebView::stopLoading() {
  requireMainThread();
  // isLoading is false without an engine, so engine_ is non-null past this line.
  if (!isLoading()) return;
  if (engine_->started) {
    webkit_web_view_stop_loading(engine_->view);
    return;
  }
  // Not started yet (asked for in this very turn, say): the engine would drop the stop.
  const std::string stopped = uriOf(engine_->view);
  engine_->stoppedBeforeStart = stopped;
  DispatchQueue::main().async([weakSelf = weak_from_this(), stopped] {
    const auto self = std::static_pointer_cast<WebView>(weakSelf.lock());
    if (self && self->engine_) self->engine_->tellFailure(*self, makeURLError(URLErrorCancelled, stopped));
  });
}

void WebView::reload() {
  requireMainThread();
  // Without an engine nothing has loaded, so reload, goBack and goForward do nothing.
  if (!engine_) return;
  engine_->loadAsked();
  webkit_web_view_reload(engine_->view);
}

void WebView::goBack() {
  requireMainThread();
  if (!engine_) return;
  engine_->loadAsked();
  webkit_web_view_go_back(engine_->view);
}

void WebView::goForward() {
  requireMainThread();
  if (!engine_) return;
  engine_->loadAsked();
  webkit_web_view_go_forward(engine_->view);
}

bool WebView::canGoBack() const {
  requireMainThread();
  return engine_ && webkit_web_view_can_go_back(engine_->view);
}

bool WebView::canGoForward() const {
  requireMainThread();
  return engine_ && webkit_web_view_can_go_forward(engine_->view);
}

bool WebView::isLoading() const {
  requireMainThread();
  // A stop that is still waiting, or a silenced load, already counts as not loading, even while
  // the engine may still be busy.
  return engine_ && !engine_->stoppedBeforeStart && !engine_->silenced && webkit_web_view_is_loading(engine_->view);
}

std::optional<URLRequest> WebView::request() const {
  requireMainThread();
  if (!engine_) return std::nullopt;
  const char* uri = webkit_web_view_get_uri(engine_->view);
  if (engine_->stoppedBeforeStart) {
    // The engine still names the stopped load; what shows is the page before it, if any.
    WebKitBackForwardListItem* shown =
        webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(engine_->view));
    uri = shown ? webkit_back_forward_list_item_get_uri(shown) : nullptr;
  }
  // With no current item after a stop, or an address that URL rejects, there is no request.
  auto url = uri ? URL::fromString(uri) : std::nullopt;
  if (!url) return std::nullopt;
  return URLRequest(std::move(*url));
}

std::string WebView::stringByEvaluatingJavaScriptFromString(std::string_view script) {
  requireMainThread();
  // Runs no script: only the exact text navigator.userAgent is answered, with ownUserAgent, and
  // every other script gives an empty string.
  return script == "navigator.userAgent" ? ownUserAgent : "";
}

void WebView::takeSnapshot(std::function<void(std::optional<Bitmap>)> completion) {
  requireMainThread();
  if (!engine_) {
    // Without an engine the completion still runs, on a later turn and with nullopt, never within
    // this call.
    DispatchQueue::main().async([completion = std::move(completion)] { completion(std::nullopt); });
    return;
  }
  using Completion = std::function<void(std::optional<Bitmap>)>;
  webkit_web_view_get_snapshot(
      engine_->view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // The completion travelled as a heap pointer in the user data. Taking it back into a
        // unique_ptr frees it on both paths below.
        std::unique_ptr<Completion> completion(static_cast<Completion*>(data));
        GError* error = nullptr;
        GdkTexture* texture = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (!texture) {
          log("web: no snapshot: %s", error ? error->message : "no reason given");
          g_clear_error(&error);
          (*completion)(std::nullopt);
          return;
        }
        Bitmap bitmap = bitmapOf(texture);
        g_object_unref(texture);
        (*completion)(std::move(bitmap));
      },
      new Completion(std::move(completion)));
}

void WebView::decidePolicyForMIMEType(const std::shared_ptr<InternalWebView>& /*internalWebView*/,
                                      const std::string& MIMEType, const URLRequest& /*request*/,
                                      const std::shared_ptr<WebFrame>& /*frame*/,
                                      const std::shared_ptr<WebPolicyDecisionListener>& listener) {
  requireMainThread();
  // Uses the response only when the engine can display its MIME type; anything else is dropped.
  if (engine_ && webkit_web_view_can_show_mime_type(engine_->view, MIMEType.c_str())) {
    listener->use();
  } else {
    listener->ignore();
  }
}

}  // namespace platform
