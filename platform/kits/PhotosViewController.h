#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/Bitmap.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/ViewController.h"

namespace platform {
class Button;
class ImageView;
}

namespace platform::kits {

class PhotosViewController;

// One picture the viewer shows, with its captions. The picture may be absent (one that could
// not be decoded): its page then shows nothing.
class Photo {
 public:
  virtual ~Photo() = default;
  [[nodiscard]] virtual std::shared_ptr<const Bitmap> image() const = 0;
  // Shown while the picture is absent; none by default.
  [[nodiscard]] virtual std::shared_ptr<const Bitmap> placeholderImage() const { return nullptr; }
  [[nodiscard]] virtual std::optional<std::string> attributedCaptionTitle() const { return std::nullopt; }
  [[nodiscard]] virtual std::optional<std::string> attributedCaptionSummary() const { return std::nullopt; }
  [[nodiscard]] virtual std::optional<std::string> attributedCaptionCredit() const { return std::nullopt; }
};

// Asked about each photo and told when the viewer goes. Every question may go unanswered
// (none), and the viewer then uses its default.
class PhotosViewControllerDelegate {
 public:
  virtual ~PhotosViewControllerDelegate() = default;
  // Default: PhotosViewController::defaultMaximumZoomScale.
  [[nodiscard]] virtual std::optional<double> maximumZoomScaleForPhoto(PhotosViewController& /*viewer*/,
                                                                       const Photo& /*photo*/) {
    return std::nullopt;
  }
  // Default: the photo's caption title.
  [[nodiscard]] virtual std::optional<std::string> captionForPhoto(PhotosViewController& /*viewer*/,
                                                                   const Photo& /*photo*/) {
    return std::nullopt;
  }
  virtual void didDismiss(PhotosViewController& /*viewer*/) {}
};

// A full-screen viewer of photos, one page each, on black: the picture fitted to the screen,
// zoomed by a person's pinch or double tap on it and dragged about while zoomed, and a Done
// button that dismisses the viewer. Made with make<PhotosViewController>(photos) and presented modally; the
// delegate is weak. Main thread only.
class PhotosViewController : public ViewController {
 public:
  static constexpr double defaultMaximumZoomScale = 4;
  static constexpr double doubleTapZoomScale = 2;

  PhotosViewController(MakeKey key, std::vector<std::shared_ptr<Photo>> photos);

  [[nodiscard]] const std::vector<std::shared_ptr<Photo>>& photos() const { return photos_; }
  [[nodiscard]] std::shared_ptr<Photo> currentPhoto() const;
  [[nodiscard]] std::weak_ptr<PhotosViewControllerDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<PhotosViewControllerDelegate> delegate);

  // What the current page shows: its picture (the placeholder while the picture is absent),
  // none for an empty page, and its caption.
  [[nodiscard]] std::shared_ptr<const Bitmap> displayedImage() const;
  [[nodiscard]] std::optional<std::string> caption();
  // The picture's scale over its fitted size (1 when it fits the screen), and how far the
  // zoomed picture is panned from its centre, in points.
  [[nodiscard]] double zoomScale() const { return zoomScale_; }
  [[nodiscard]] Point panOffset() const { return panOffset_; }
  [[nodiscard]] double maximumZoomScale();

  // A pinch by `factor`: the scale stays between 1 and the maximum; an empty page does not zoom.
  void pinch(double factor);
  // Zooms to doubleTapZoomScale, or back to 1 when zoomed.
  void doubleTap();
  // A drag by (dx, dy): the picture moves no further than its zoomed edges reach the screen's.
  void pan(double dx, double dy);
  [[nodiscard]] const std::shared_ptr<Button>& doneButton();
  // Shows the current page's picture, fitted, zoomed and panned; no image on an empty page.
  [[nodiscard]] const std::shared_ptr<ImageView>& imageView() const { return imageView_; }

  // The screen that takes the person's double taps, pinches and drags.
  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

 private:
  [[nodiscard]] static Rect doneButtonFrame(Rect screen);
  void setZoomScale(double scale);
  // Places the image view as the zoom and the pan say.
  void placeImageView();
  // The fitted picture's size on the screen.
  [[nodiscard]] Size fittedSize();

  std::vector<std::shared_ptr<Photo>> photos_;
  std::weak_ptr<PhotosViewControllerDelegate> delegate_;
  std::shared_ptr<Button> doneButton_;
  std::shared_ptr<ImageView> imageView_;
  std::size_t currentIndex_ = 0;
  double zoomScale_ = 1;
  Point panOffset_;
};

}  // namespace platform::kits
