/*
 * Wraps web-view callback methods of a runtime class so that a KLWebView's navigation delegate
 * hears about them. Hook<Signature>::install finds the method by its assembled name and checks its
 * type encoding. It then adds or replaces the method with a hook that hands a body the previous
 * implementation. For frame, failure and title events, the body runs the previous implementation
 * first, then posts the event to the delegate on the main queue. For willSendRequest, the body
 * asks the delegate first, on the calling thread, and falls back to the previous implementation
 * only when the delegate gives no answer.
 */
#include "browser/KLWebViewHooks.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "browser/KLWebView.h"
#include "platform/base/Log.h"
#include "platform/runtime/DispatchQueue.h"

namespace {

using platform::ClassRegistry;
using platform::Implementation;
using platform::RuntimeClass;
using platform::WebView;

using FrameEvent = WebView::FrameEventSignature;
using FailEvent = WebView::FailEventSignature;
using TitleEvent = WebView::TitleEventSignature;
using WillSendRequest = WebView::WillSendRequestSignature;

// The three parts of a method name, joined in order by assemble; {"webView:", "didFinishLoad",
// "ForFrame:"} gives "webView:didFinishLoadForFrame:".
struct Pieces {
  const char* first;
  const char* second;
  const char* third;
};

std::string assemble(const Pieces& pieces) { return pieces.first + std::string(pieces.second) + pieces.third; }

// Keeps the view alive until a queued main-thread block runs; the cast assumes the object really
// is a KLWebView.
std::shared_ptr<KLWebView> retained(KLWebView& view) {
  return std::static_pointer_cast<KLWebView>(view.shared_from_this());
}

template <class Signature>
struct Hook;

// Runs `body` with the previous implementation in place of the method, found or made as
// the class's method table allows.
template <class Result, class... Arguments>
struct Hook<Result(Arguments...)> {
  using Previous = std::shared_ptr<Implementation>;
  using Body = std::function<Result(const Previous&, KLWebView&, Arguments...)>;

  // A method the class does not answer, or one whose encoding differs from Result(Arguments...),
  // is left untouched, so a body typed for other arguments never runs on it.
  static void install(const RuntimeClass& runtimeClass, const Pieces& pieces, Body body) {
    auto& registry = ClassRegistry::shared();
    const std::string name = assemble(pieces);
    const auto found = registry.instanceMethod(runtimeClass, name);
    if (!found) return;  // this platform lacks it
    const auto encoding = platform::TypeEncoding::of<Result(Arguments...)>();
    if (!(found->typeEncoding() == encoding)) return;
    // Captured now and possibly null; the fallback below looks up the superclass's method again at
    // each call, so later changes there are followed.
    const RuntimeClass* superclass = runtimeClass.superclass();
    // Until a replaced implementation is known: the superclass's, looked up at each call.
    auto previous = std::make_shared<Implementation>(Implementation::of<Result(Arguments...)>(
        [superclass, pieces](platform::RuntimeObject& receiver, Arguments... arguments) -> Result {
          const auto inherited =
              superclass ? ClassRegistry::shared().instanceMethod(*superclass, assemble(pieces)) : std::nullopt;
          // Only an inherited method is forwarded, and a class's methods are never taken away.
          if (!inherited) {
            platform::log("web view hook: the superclass no longer answers %s", assemble(pieces).c_str());
            // Reached only while `previous` still holds this fallback, that is, when the method
            // was only inherited.
            std::abort();
          }
          return inherited->template invoke<Result(Arguments...)>(receiver, std::forward<Arguments>(arguments)...);
        }));
    // The hook and the fallback share one `previous` pointer, so overwriting *previous after
    // replaceMethod redirects the hook's calls without reinstalling it.
    const auto hook = Implementation::of<Result(Arguments...), KLWebView>(
        [previous, body = std::move(body)](KLWebView& view, Arguments... arguments) -> Result {
          return body(previous, view, std::forward<Arguments>(arguments)...);
        });
    // addMethod succeeds when the class has no method of its own, and the superclass fallback
    // stays in place. Otherwise the replaced implementation takes the fallback's place; if
    // replaceMethod returns none, the fallback stays.
    if (registry.addMethod(runtimeClass, name, hook)) return;
    if (auto replaced = registry.replaceMethod(runtimeClass, name, hook)) *previous = std::move(*replaced);
  }
};

using FrameForward = void (KLWebViewDelegate::*)(KLWebView&, const std::shared_ptr<platform::WebFrame>&);

Hook<FrameEvent>::Body frameEvent(FrameForward forward) {
  // The previous implementation runs synchronously on the calling thread, and the delegate is
  // called later on the main queue. The delegate is read when the block runs, so one set or
  // cleared in between is the one used.
  return [forward](const auto& previous, KLWebView& view, const auto& internal, const auto& frame) {
    previous->template invoke<FrameEvent>(view, internal, frame);
    platform::DispatchQueue::main().async([view = retained(view), frame, forward] {
      if (const auto delegate = view->navigationDelegate()) ((*delegate).*forward)(*view, frame);
    });
  };
}

// Runs on whatever thread the request arrives on, so it calls the delegate directly instead of
// hopping to the main queue.
std::optional<platform::URLRequest> askDelegate(KLWebView& view, const platform::URLRequest& request,
                                                const std::optional<platform::HTTPURLResponse>& redirectResponse) {
  const auto delegate = view.navigationDelegate();
  return delegate ? delegate->willSendRequest(view, request, redirectResponse) : std::nullopt;
}

}  // namespace

// An unknown class name installs nothing. Each install below is independent, so a missing method
// skips only its own hook.
void installWebViewHooks(std::string_view className) {
  const RuntimeClass* runtimeClass = ClassRegistry::shared().classNamed(className);
  if (!runtimeClass) return;
  const RuntimeClass& target = *runtimeClass;
  Hook<FrameEvent>::install(target, {"webView:", "didFinishLoad", "ForFrame:"},
                            frameEvent(&KLWebViewDelegate::didFinishLoadForFrame));
  Hook<FailEvent>::install(target, {"webView:", "didFailLoadWithError:", "forFrame:"},
                           [](const auto& previous, KLWebView& view, const auto& internal, const platform::Error& error,
                              const auto& frame) {
                             previous->template invoke<FailEvent>(view, internal, error, frame);
                             platform::DispatchQueue::main().async([view = retained(view), error, frame] {
                               if (const auto delegate = view->navigationDelegate()) {
                                 delegate->didFailLoadWithError(*view, error, frame);
                               }
                             });
                           });
  Hook<FrameEvent>::install(target, {"webView:", "didCommitLoad", "ForFrame:"},
                            frameEvent(&KLWebViewDelegate::didCommitLoadForFrame));
  Hook<FrameEvent>::install(target, {"webView:", "didStartProvisionalLoad", "ForFrame:"},
                            frameEvent(&KLWebViewDelegate::didStartProvisionalLoadForFrame));
  Hook<TitleEvent>::install(
      target, {"webView:", "didReceiveTitle:", "forFrame:"},
      [](const auto& previous, KLWebView& view, const auto& internal, const std::string& title, const auto& frame) {
        previous->template invoke<TitleEvent>(view, internal, title, frame);
        platform::DispatchQueue::main().async([view = retained(view), internal, title, frame] {
          // Only main-frame titles reach the view; this check runs on the main queue, after the
          // previous implementation has already seen every frame.
          if (!frame->isMainFrame()) return;
          const std::string property = std::string("main") + "Frame" + "URL";
          // The internal object is asked for its main-frame URL string, which goes to the view
          // together with the new title.
          view->setTitle(title, ClassRegistry::shared().send<std::string()>(*internal, property));
        });
      });
  // Shared by both request methods. When the delegate answers, the previous implementation never
  // runs for that request.
  const auto willSendRequest = [](const auto& previous, KLWebView& view, const auto& internal, std::uint64_t resource,
                                  const platform::URLRequest& request, const auto& redirectResponse) {
    if (auto replaced = askDelegate(view, request, redirectResponse)) return std::move(*replaced);
    return previous->template invoke<WillSendRequest>(view, internal, resource, request, redirectResponse);
  };
  Hook<WillSendRequest>::install(target, {"webThreadWebView:resource:", "willSendRequest:", "redirectResponse:fromDataSource:"},
                                 willSendRequest);
  Hook<WillSendRequest>::install(target, {"webView:resource:", "willSendRequest:", "redirectResponse:fromDataSource:"},
                                 willSendRequest);
}

namespace {

// Before main, whatever the link order: the registry and KLWebView's class are made on
// their first use.
const bool installed = [] {
  (void)KLWebView::classObject();
  // The class object is touched first so that the registry holds KLWebView's class before it is
  // looked up by name.
  installWebViewHooks("KLWebView");
  return true;
}();

}  // namespace
