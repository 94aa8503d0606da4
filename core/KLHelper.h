#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/Date.h"
#include "platform/kits/AdBannerView.h"
#include "platform/ui/Geometry.h"

namespace platform {
class LayoutConstraint;
class Pasteboard;
class View;
class ViewController;
}  // namespace platform

// The small services many screens share. Class-level: the documents area and its two fixed
// folders, the date text of the file details, the app's named pasteboard and the local
// notification of a finished download; the paths and the date are stateless and callable
// from any thread (the file-system service asks for paths from background queues), the rest
// belongs to the main thread. The one instance holds the advertising banner that the
// Downloads, Files and Playlists tabs show at their bottom, and the container it sits in;
// both live until the process ends, on the main thread.
class KLHelper final : public platform::AdBannerViewDelegate {
 public:
  static constexpr const char* pasteboardName = "VexmoPasteboard";

  // The user's document directory. Not created here.
  [[nodiscard]] static std::string documentsDirectory();
  // "Downloads".
  [[nodiscard]] static std::string downloadsFolder();
  // Documents/Downloads, made (with its parents) when nothing is there; the path is returned
  // whether or not that worked. The root of the file browser and of every record's path.
  [[nodiscard]] static std::string downloadsDirectory();
  // "Artworks".
  [[nodiscard]] static std::string artworkFolder();
  // Documents/Artworks, made on demand like downloadsDirectory(): the records' cover images.
  [[nodiscard]] static std::string artworkDirectory();
  // Whether something exists at `path` and is a directory (links followed).
  [[nodiscard]] static bool isDirectory(const std::string& path);
  // "05/03/2017 14:07:09": day/month/year and a 24-hour time, in the process's time zone,
  // whatever the language.
  [[nodiscard]] static std::string stringForDate(platform::Date date);

  // The named pasteboard "VexmoPasteboard", made on the first call; it carries the file
  // browser's copy and cut task.
  [[nodiscard]] static std::shared_ptr<platform::Pasteboard> pasteboard();
  // Schedules a local notification showing `message` one second from now, in the process's
  // time zone, with the default sound.
  static void sendLocalNotificationForMessage(const std::string& message);
  // Puts the shared banner along the bottom of `view`: its container fills the width, one
  // banner high, one banner height above the bottom of the view's safe area, the banner
  // centred in it; then the banner refreshes automatically. The container leaves any
  // earlier host, and the constraints of the earlier call go.
  static void configureAds(const std::shared_ptr<platform::View>& view);

  // Made on first use, with the banner.
  [[nodiscard]] static KLHelper& sharedInstance();

  // The banner: 728×90 on a pad, 320×50 elsewhere, for the configuration's ad unit id as it
  // was when the instance was made.
  [[nodiscard]] const std::shared_ptr<platform::AdBannerView>& adView() const { return adView_; }
  // The banner's container, made on first use, when the banner asks for its first ad.
  [[nodiscard]] const std::shared_ptr<platform::View>& containerView();

  // The screen in front: the key window's root screen, followed through what it presents.
  std::shared_ptr<platform::ViewController> viewControllerForPresentingModalView() override;

 private:
  struct PassKey {};

 public:
  explicit KLHelper(PassKey key);

 private:
  [[nodiscard]] static platform::Size bannerSize();

  std::shared_ptr<platform::AdBannerView> adView_;
  std::shared_ptr<platform::View> containerView_;
  // Those of the last configureAds(), deactivated by the next.
  std::vector<std::shared_ptr<platform::LayoutConstraint>> adConstraints_;
};
