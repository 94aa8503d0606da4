/*
 * Shows the current photo full screen and turns gestures into zoom and pan. PhotoPageView, the
 * controller's view, passes double taps, pinches and drags to the controller through a weak
 * pointer, and drags only while zoomed. pinch and doubleTap go through setZoomScale, which clamps
 * the scale and then calls pan(0, 0) to pull the offset back inside the new reach. pan clamps the
 * offset and places the image view. fittedSize is worked out from the current bounds on each call,
 * so a layout change needs only pan(0, 0).
 */
#include "platform/kits/PhotosViewController.h"

#include <algorithm>

#include "platform/runtime/ThreadRules.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"

namespace platform::kits {
namespace {

// The viewer's screen: it takes a double tap, a pinch and, while the picture is zoomed, a
// drag for its controller.
class PhotoPageView : public View {
 public:
  // Holds the controller weakly, because the controller owns this view and a strong pointer back
  // would keep both alive.
  PhotoPageView(MakeKey key, Rect frame, std::weak_ptr<PhotosViewController> viewer)
      : View(key, frame), viewer_(std::move(viewer)) {}

  // Touches are taken but do nothing until they end; only a finished double tap acts.
  void touchesBegan(const Touch& /*touch*/) override {}
  void touchesMoved(const Touch& /*touch*/) override {}
  void touchesCancelled(const Touch& /*touch*/) override {}
  void touchesEnded(const Touch& touch) override {
    const auto viewer = viewer_.lock();
    if (viewer && touch.tapCount == 2) viewer->doubleTap();
  }

  // Returns false, leaving the pinch untaken, when there is no viewer or nothing shown to zoom.
  bool pinchBy(double scale) override {
    const auto viewer = viewer_.lock();
    if (!viewer || !viewer->displayedImage()) return false;
    viewer->pinch(scale);
    return true;
  }

  // Each drag starts counting from zero travel, and it begins only while zoomed above 1.
  bool shouldBeginDrag(Point /*start*/, Point /*translation*/) override {
    const auto viewer = viewer_.lock();
    dragged_ = {};
    return viewer && viewer->zoomScale() > 1;
  }
  void dragMoved(Point translation) override { panTo(translation); }
  void dragEnded(Point translation) override { panTo(translation); }

 private:
  // Drag translations are totals from the drag's start, so only the change since the last call is
  // passed on: totals of 10 then 25 pan by 10 and then by 15.
  void panTo(Point translation) {
    const auto viewer = viewer_.lock();
    if (viewer) viewer->pan(translation.x - dragged_.x, translation.y - dragged_.y);
    dragged_ = translation;
  }

  std::weak_ptr<PhotosViewController> viewer_;
  Point dragged_;  // how far the drag has moved the picture so far
};

}  // namespace

PhotosViewController::PhotosViewController(MakeKey key, std::vector<std::shared_ptr<Photo>> photos)
    : ViewController(key), photos_(std::move(photos)) {}

// Null when the photo list is empty.
std::shared_ptr<Photo> PhotosViewController::currentPhoto() const {
  return currentIndex_ < photos_.size() ? photos_[currentIndex_] : nullptr;
}

void PhotosViewController::setDelegate(std::weak_ptr<PhotosViewControllerDelegate> delegate) {
  requireMainThread();
  delegate_ = std::move(delegate);
}

std::shared_ptr<const Bitmap> PhotosViewController::displayedImage() const {
  const auto photo = currentPhoto();
  if (!photo) return nullptr;
  // The picture comes first, then the placeholder while the picture is absent, and null when there
  // is neither.
  if (auto image = photo->image()) return image;
  return photo->placeholderImage();
}

std::optional<std::string> PhotosViewController::caption() {
  const auto photo = currentPhoto();
  if (!photo) return std::nullopt;
  if (const auto delegate = delegate_.lock()) {
    // A delegate's caption overrides the photo's title; an unanswered question falls back to that
    // title.
    if (auto answer = delegate->captionForPhoto(*this, *photo)) return answer;
  }
  return photo->attributedCaptionTitle();
}

double PhotosViewController::maximumZoomScale() {
  const auto photo = currentPhoto();
  const auto delegate = delegate_.lock();
  // The default applies when there is no photo, no delegate or no answer.
  const auto answer = photo && delegate ? delegate->maximumZoomScaleForPhoto(*this, *photo) : std::nullopt;
  // An answer below 1 could not even show the fitted picture.
  return std::max(1.0, answer.value_or(defaultMaximumZoomScale));
}

Size PhotosViewController::fittedSize() {
  const auto image = displayedImage();
  if (!image || image->width == 0 || image->height == 0) return {};
  const Rect screen = view()->bounds();
  // Fits by the tighter side, keeping the aspect ratio: a 2000 x 1000 picture on a 400 x 800
  // screen gets fit 0.2, giving 400 x 200.
  const double fit = std::min(screen.width() / image->width, screen.height() / image->height);
  return {image->width * fit, image->height * fit};
}

void PhotosViewController::setZoomScale(double scale) {
  if (!displayedImage()) return;
  // Clamped between 1 and the maximum; with no picture the zoom is left unchanged.
  zoomScale_ = std::clamp(scale, 1.0, maximumZoomScale());
  pan(0, 0);  // keeps the offset inside the new extents
}

void PhotosViewController::pinch(double factor) {
  requireMainThread();
  setZoomScale(zoomScale_ * factor);
}

void PhotosViewController::doubleTap() {
  requireMainThread();
  // Any zoom above 1 goes back to the fit; at the fit it jumps to doubleTapZoomScale, which is
  // still clamped to the maximum.
  setZoomScale(zoomScale_ > 1 ? 1 : doubleTapZoomScale);
}

void PhotosViewController::pan(double dx, double dy) {
  requireMainThread();
  const Rect screen = view()->bounds();
  const Size fitted = fittedSize();
  // The reach is half of what the zoomed picture overflows the screen, and zero when it fits: a
  // 400-point-wide fitted picture at zoom 2 on a 400-point screen can move 200 points each way.
  const double reachX = std::max(0.0, (fitted.width * zoomScale_ - screen.width()) / 2);
  const double reachY = std::max(0.0, (fitted.height * zoomScale_ - screen.height()) / 2);
  panOffset_ = {std::clamp(panOffset_.x + dx, -reachX, reachX), std::clamp(panOffset_.y + dy, -reachY, reachY)};
  placeImageView();
}

void PhotosViewController::placeImageView() {
  if (!imageView_) return;
  const Rect screen = view()->bounds();
  const Size fitted = fittedSize();
  const double width = fitted.width * zoomScale_;
  const double height = fitted.height * zoomScale_;
  // Centred on the screen, then shifted by the pan offset.
  imageView_->setFrame(Rect::make((screen.width() - width) / 2 + panOffset_.x,
                                  (screen.height() - height) / 2 + panOffset_.y, width, height));
}

const std::shared_ptr<Button>& PhotosViewController::doneButton() {
  if (doneButton_) return doneButton_;
  // First placed by the main screen's bounds; viewDidLayoutSubviews moves it to the view's own
  // bounds.
  doneButton_ = make<Button>(doneButtonFrame(Screen::mainScreen().bounds()));
  doneButton_->setTitle("Done", ControlState::Normal);
  doneButton_->setTitleColor(Color::white(), ControlState::Normal);
  doneButton_->addAction(ControlEvent::TouchUpInside, [weakSelf = weak_from_this()] {
    const auto self = std::static_pointer_cast<PhotosViewController>(weakSelf.lock());
    if (!self) return;
    // Held until the delegate is told: the presenter lets go of the viewer as it dismisses.
    self->dismissViewControllerAnimated(true, [self] {
      if (const auto delegate = self->delegate_.lock()) delegate->didDismiss(*self);
    });
  });
  return doneButton_;
}

// A 60 x 30 point button, 10 points in from the right edge and 20 down from the top.
Rect PhotosViewController::doneButtonFrame(Rect screen) { return Rect::make(screen.width() - 70, 20, 60, 30); }

// A turned or resized screen fits the picture again, zoom and pan kept within it, and keeps
// Done at its top right.
void PhotosViewController::viewDidLayoutSubviews() {
  ViewController::viewDidLayoutSubviews();
  // pan(0, 0) re-clamps the offset to the new bounds and places the image view again.
  pan(0, 0);
  doneButton()->setFrame(doneButtonFrame(view()->bounds()));
}

void PhotosViewController::loadView() {
  // shared_from_this needs the controller to be owned by a shared_ptr by the time loadView runs.
  setView(make<PhotoPageView>(Screen::mainScreen().bounds(),
                              std::static_pointer_cast<PhotosViewController>(shared_from_this())));
}

void PhotosViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  view()->setBackgroundColor(Color::black());
  imageView_ = make<ImageView>();
  // The image is set once, at load, from the current page.
  imageView_->setImage(Image::imageWithBitmap(displayedImage()));
  view()->addSubview(imageView_);
  // Placed before the first layout; viewDidLayoutSubviews places it again once the bounds settle.
  placeImageView();
  view()->addSubview(doneButton());
}

}  // namespace platform::kits
