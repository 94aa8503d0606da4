// Where a web view's engine view shows: over the app's desktop window at the web view's
// place, or in a window of its own where the process opened no desktop window; and the
// page's picture in its place while a view covers it.
#include <algorithm>

#include "platform/display/DesktopWindow.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Window.h"
#include "platform/web/WebViewEngine.h"

namespace platform {

void WebView::placeEngineView() {
  requireMainThread();
  if (!engine_) return;
  GtkWidget* widget = GTK_WIDGET(engine_->view);
  const auto window = this->window();
  const auto desktopWindow = window ? DesktopWindow::showing(*window) : nullptr;
  if (desktopWindow) {
    if (desktopWindow == engine_->desktopWindow.lock()) return;
    leaveEngineViewHost();
    desktopWindow->addNativeView(widget, weak_from_this(), [weakSelf = weak_from_this()](bool shows) {
      if (const auto self = std::static_pointer_cast<WebView>(weakSelf.lock())) self->engineViewWillShow(shows);
    });
    engine_->desktopWindow = desktopWindow;
    return;
  }
  // Out of its window for now (another tab shows): the desktop window hides it meanwhile.
  if (engine_->ownWindow || !engine_->desktopWindow.expired() || DesktopWindow::anyIsOpen()) return;
  engine_->ownWindow = gtk_window_new();
  gtk_window_set_child(GTK_WINDOW(engine_->ownWindow), widget);
  gtk_window_set_default_size(GTK_WINDOW(engine_->ownWindow), std::max(1, static_cast<int>(frame().width())),
                              std::max(1, static_cast<int>(frame().height())));
  gtk_window_present(GTK_WINDOW(engine_->ownWindow));
}

void WebView::leaveEngineViewHost() {
  if (const auto desktopWindow = engine_->desktopWindow.lock()) desktopWindow->removeNativeView(GTK_WIDGET(engine_->view));
  engine_->desktopWindow.reset();
  if (engine_->ownWindow) {
    gtk_window_set_child(GTK_WINDOW(engine_->ownWindow), nullptr);
    gtk_window_destroy(GTK_WINDOW(engine_->ownWindow));
    engine_->ownWindow = nullptr;
  }
}

void WebView::engineViewWillShow(bool shows) {
  engine_->shown = shows;
  if (shows) {
    coverPicture_.reset();
    return;
  }
  // Asked before the engine view hides, so the engine still paints the page as it shows.
  takeSnapshot([weakSelf = weak_from_this()](std::optional<Bitmap> picture) {
    const auto self = std::static_pointer_cast<WebView>(weakSelf.lock());
    if (!self || !picture || !self->engine_ || self->engine_->shown) return;
    self->coverPicture_ = Image::imageWithBitmap(std::make_shared<const Bitmap>(std::move(*picture)));
  });
}

void WebView::draw(Canvas& canvas) const {
  View::draw(canvas);
  if (coverPicture_) canvas.image(coverPicture_, bounds());
}

void WebView::didMoveToWindow() { placeEngineView(); }

void WebView::layoutSubviews() {
  if (scrollView_) scrollView_->setFrame(bounds());
  // Over a desktop window the engine view takes the place it is given at every frame.
  if (!engine_ || !engine_->ownWindow) return;
  gtk_widget_set_size_request(GTK_WIDGET(engine_->view), std::max(1, static_cast<int>(frame().width())),
                              std::max(1, static_cast<int>(frame().height())));
}

}  // namespace platform
