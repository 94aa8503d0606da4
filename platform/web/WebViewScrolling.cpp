// How a web view's scroll view follows its page: a script of ours, in a script world the
// page's own scripts cannot reach, reports where the page is scrolled and how large it is.
#include <jsc/jsc.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/runtime/ThreadRules.h"
#include "platform/web/WebScrollView.h"
#include "platform/web/WebViewEngine.h"

namespace platform {
namespace {

constexpr const char* scrollWorld = "vexmo-scrolling";
constexpr const char* scrollHandler = "vexmoScrolling";

// Posts [x, y, width, height] once after a change, not once per event.
constexpr const char* reportScript = R"(
(() => {
  let queued = false;
  const report = () => {
    queued = false;
    const root = document.documentElement;
    const body = document.body;
    window.webkit.messageHandlers.vexmoScrolling.postMessage([
      window.scrollX, window.scrollY,
      Math.max(root ? root.scrollWidth : 0, body ? body.scrollWidth : 0),
      Math.max(root ? root.scrollHeight : 0, body ? body.scrollHeight : 0)]);
  };
  const soon = () => {
    if (queued) return;
    queued = true;
    setTimeout(report, 0);
  };
  addEventListener('scroll', soon, {passive: true});
  addEventListener('resize', soon);
  if (document.documentElement) new ResizeObserver(soon).observe(document.documentElement);
  soon();
})();
)";

double numberAt(JSCValue* array, unsigned index) {
  JSCValue* item = jsc_value_object_get_property_at_index(array, index);
  const double number = jsc_value_is_number(item) ? jsc_value_to_double(item) : 0;
  g_object_unref(item);
  return number;
}

}  // namespace

void WebView::Engine::reportScrolling() {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  // Connected before the handler is registered, so no report is lost.
  scrollReportHandler = g_signal_connect(manager, (std::string("script-message-received::") + scrollHandler).c_str(),
                                         G_CALLBACK(Engine::scrollReported), this);
  webkit_user_content_manager_register_script_message_handler(manager, scrollHandler, scrollWorld);
  WebKitUserScript* script =
      webkit_user_script_new_for_world(reportScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, scrollWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

void WebView::Engine::stopScrollReports() {
  g_signal_handler_disconnect(webkit_web_view_get_user_content_manager(view), scrollReportHandler);
}

void WebView::Engine::scrollReported(WebKitUserContentManager* /*manager*/, JSCValue* value, Engine* engine) {
  // The reports arrive in a script context of the app's process, which the engine drops
  // after a quiet while, taking its whole script machine down and building it again for the
  // next report: kept for the process instead.
  static JSCContext* const reportContext = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  (void)reportContext;
  const auto self = engine->lockOwner();
  if (!self || !jsc_value_is_array(value)) return;
  (void)self->scrollView();
  self->scrollView_->pageDidReport(Point{numberAt(value, 0), numberAt(value, 1)},
                                   Size{numberAt(value, 2), numberAt(value, 3)});
}

std::shared_ptr<ScrollView> WebView::scrollView() {
  requireMainThread();
  if (scrollView_) return scrollView_;
  scrollView_ = make<WebScrollView>([weakSelf = weak_from_this()](Point offset, std::function<void()> scrolled) {
    if (const auto self = std::static_pointer_cast<WebView>(weakSelf.lock())) {
      self->scrollPage(offset, std::move(scrolled));
    } else {
      scrolled();
    }
  });
  scrollView_->setFrame(bounds());
  addSubview(scrollView_);
  return scrollView_;
}

void WebView::scrollPage(Point offset, std::function<void()> scrolled) {
  if (!engine_) {
    scrolled();
    return;
  }
  const std::string script = "window.scrollTo(" + describe(offset.x) + ", " + describe(offset.y) + ")";
  // The engine answers every evaluation, also with an error when the view goes first. Its
  // answer comes on the connection the page's reports come on, after those sent before.
  webkit_web_view_evaluate_javascript(
      engine_->view, script.c_str(), -1, scrollWorld, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        const std::unique_ptr<std::function<void()>> scrolled(static_cast<std::function<void()>*>(data));
        GError* error = nullptr;
        if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error)) {
          g_object_unref(value);
        }
        g_clear_error(&error);
        (*scrolled)();
      },
      new std::function<void()>(std::move(scrolled)));
}

}  // namespace platform
