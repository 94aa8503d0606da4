#pragma once

// Private to platform/web: the engine's side of a web view.
#include <webkit/webkit.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/DesktopWindow.h"
#include "platform/runtime/Subscription.h"
#include "platform/web/WebView.h"

namespace platform {

// What the engine's signals reach: a weak hold on the view, so a late signal finds nothing.
struct WebView::Engine {
  std::weak_ptr<WebView> owner;
  WebKitWebView* view = nullptr;  // one reference of ours
  // Where the engine view shows: the desktop window of the web view's window, or, where the
  // process has no desktop window (tests on a display), a window of its own.
  std::weak_ptr<DesktopWindow> desktopWindow;
  GtkWidget* ownWindow = nullptr;
  // The desktop window shows the engine view (nothing covers it).
  bool shown = false;
  // A desktop window opened after the engine view was made may be the one to show it in.
  Subscription desktopWindowOpened;
  std::uint64_t pageId = 0;
  std::vector<gulong> handlers;
  gulong scrollReportHandler = 0;
  const std::shared_ptr<WebFrame> mainFrame = std::make_shared<WebFrame>(true);
  // The load being reported failed: its finish is not a finish.
  bool failed = false;
  // What the load asked for when it started.
  std::string startedURI;
  // The engine has told of the start of the load under way.
  bool started = false;
  // The address of a load stopped before the engine started it. The engine drops a stop that
  // comes that early and stays loading for good, so the view stops it itself: it has told the
  // load cancelled and refuses its navigation; once the engine refuses it, it is over.
  std::optional<std::string> stoppedBeforeStart;
  // A load the engine started although it had been stopped before: it is stopped silently,
  // having been told cancelled already.
  bool silenced = false;

  [[nodiscard]] std::shared_ptr<WebView> lockOwner() const { return owner.lock(); }
  // A new load, asked for by the app: it has not started, and no stop waits for it.
  void loadAsked() {
    started = false;
    stoppedBeforeStart.reset();
  }
  // Tells the private method, then the delegate, that the load failed.
  void tellFailure(WebView& self, const Error& error) const;

  static gboolean decidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                               Engine* engine);
  static void loadChanged(WebKitWebView* view, WebKitLoadEvent event, Engine* engine);
  static gboolean loadFailed(WebKitWebView* view, WebKitLoadEvent event, const char* uri, GError* error,
                             Engine* engine);
  static void titleChanged(GObject* object, GParamSpec* property, Engine* engine);
  // The page's scroll position and size, reported to the scroll view.
  void reportScrolling();
  void stopScrollReports();
  static void scrollReported(WebKitUserContentManager* manager, JSCValue* value, Engine* engine);
  static gboolean contextMenu(WebKitWebView* view, WebKitContextMenu* menu, WebKitHitTestResult* hit, Engine* engine);
};

}  // namespace platform
