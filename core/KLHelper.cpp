/*
 * Gives screens shared paths, date text, the named pasteboard, local notifications and one
 * advertising banner. Path and date helpers are free functions of the class and touch no instance
 * state. The single instance, made on first use, owns the banner and lazily builds its container,
 * which starts the first ad load. configureAds moves the container and banner into a new host view
 * and keeps every constraint it makes, so the next call can deactivate them all first. The
 * container and the ad layout must be used on the main thread.
 */
#include "core/KLHelper.h"

#include "core/KLPConfigManager.h"
#include "platform/base/Clock.h"
#include "platform/base/DateFormatter.h"
#include "platform/base/Path.h"
#include "platform/base/TimeZone.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/storage/AppHome.h"
#include "platform/storage/FileManager.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

using platform::LayoutAttribute;
using platform::LayoutConstraint;

// Sets the item's attribute to a constant with no second item and a multiplier of 1, as for width
// and height.
std::shared_ptr<LayoutConstraint> fix(platform::LayoutItem item, LayoutAttribute attribute, double constant) {
  return LayoutConstraint::constraintWithItem(std::move(item), attribute, platform::LayoutRelation::Equal,
                                              std::nullopt, LayoutAttribute::NotAnAttribute, 1, constant);
}

// Sets the item's attribute equal to the other item's attribute plus `constant`, with a multiplier
// of 1.
std::shared_ptr<LayoutConstraint> tie(platform::LayoutItem item, LayoutAttribute attribute,
                                      platform::LayoutItem toItem, LayoutAttribute toAttribute, double constant = 0) {
  return LayoutConstraint::constraintWithItem(std::move(item), attribute, platform::LayoutRelation::Equal,
                                              std::move(toItem), toAttribute, 1, constant);
}

// The folder `name` in the documents directory, made when nothing is at its path.
std::string documentsFolderMadeOnDemand(const std::string& name) {
  std::string folder = platform::path::appendingPathComponent(KLHelper::documentsDirectory(), name);
  // Anything at the path counts, so a plain file there stops the folder from being made and its
  // path is still returned.
  if (!platform::files::fileExistsAtPath(folder)) {
    // A failure shows later, when the folder is used; the path is the answer either way.
    (void)platform::files::createDirectoryAtPath(folder, platform::files::IntermediateDirectories::Create);
  }
  return folder;
}

}  // namespace

std::string KLHelper::documentsDirectory() { return platform::apphome::documentsDirectory(); }

std::string KLHelper::downloadsFolder() { return "Downloads"; }

std::string KLHelper::downloadsDirectory() { return documentsFolderMadeOnDemand(downloadsFolder()); }

std::string KLHelper::artworkFolder() { return "Artworks"; }

std::string KLHelper::artworkDirectory() { return documentsFolderMadeOnDemand(artworkFolder()); }

bool KLHelper::isDirectory(const std::string& path) {
  bool directory = false;
  // True only when the path exists and the call reports it as a directory.
  return platform::files::fileExistsAtPath(path, directory) && directory;
}

std::string KLHelper::stringForDate(platform::Date date) {
  // A new formatter for every call, so a change of time zone shows at once.
  return platform::DateFormatter("dd'/'MM'/'yyyy HH':'mm':'ss").stringFromDate(date);
}

std::shared_ptr<platform::Pasteboard> KLHelper::pasteboard() {
  // An existing pasteboard is looked up first, and one is created only when the lookup returns
  // none.
  if (auto existing = platform::Pasteboard::withName(pasteboardName, platform::Pasteboard::Create::No)) {
    return existing;
  }
  return platform::Pasteboard::withName(pasteboardName, platform::Pasteboard::Create::Yes);
}

void KLHelper::sendLocalNotificationForMessage(const std::string& message) {
  // The fire date is one second after the current clock time.
  platform::Application::sharedApplication().scheduleLocalNotification({
      .alertBody = message,
      .fireDate = platform::clock::now().addingTimeInterval(1),
      .timeZone = platform::defaultTimeZoneName(),
      .soundName = platform::LocalNotification::defaultSoundName,
  });
}

KLHelper& KLHelper::sharedInstance() {
  // The heap-held shared_ptr is never freed. The delegate is set after make_shared because the
  // constructor has no owning pointer to pass.
  static auto* instance = new std::shared_ptr<KLHelper>([] {
    auto helper = std::make_shared<KLHelper>(PassKey{});
    helper->adView_->setDelegate(helper);
    return helper;
  }());
  return **instance;
}

// PassKey is private, so only the class can build an instance, while the public constructor still
// lets make_shared reach it.
KLHelper::KLHelper(PassKey /*key*/)
    : adView_(platform::make<platform::AdBannerView>(KLPConfigManager::sharedManager().bannerAdViewID(),
                                                     bannerSize())) {
  adView_->setTranslatesAutoresizingMaskIntoConstraints(false);
}

platform::Size KLHelper::bannerSize() {
  // Pads get 728×90; every other idiom gets 320×50.
  if (platform::Device::currentDevice().userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad) {
    return platform::Size{728, 90};
  }
  return platform::Size{320, 50};
}

const std::shared_ptr<platform::View>& KLHelper::containerView() {
  platform::requireMainThread();
  // The first call builds the container and starts loading the banner's ad; later calls return the
  // same view.
  if (!containerView_) {
    containerView_ = platform::make<platform::View>();
    containerView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    containerView_->setBackgroundColor(platform::Color{236.0 / 255, 240.0 / 255, 241.0 / 255, 0.95});
    adView_->load();
  }
  return containerView_;
}

void KLHelper::configureAds(const std::shared_ptr<platform::View>& view) {
  platform::requireMainThread();
  if (!view) return;
  const platform::Size size = bannerSize();
  auto& helper = sharedInstance();
  const auto container = helper.containerView();
  const auto banner = helper.adView();
  // Those inside the container would stay active through a move and pile up.
  LayoutConstraint::deactivateConstraints(helper.adConstraints_);

  container->addSubview(banner);
  // The banner has a fixed size and is centred in the container, for example 320×50 on a phone.
  helper.adConstraints_ = {
      fix(banner, LayoutAttribute::Width, size.width),
      fix(banner, LayoutAttribute::Height, size.height),
      tie(banner, LayoutAttribute::CenterX, container, LayoutAttribute::CenterX),
      tie(banner, LayoutAttribute::CenterY, container, LayoutAttribute::CenterY),
  };
  LayoutConstraint::activateConstraints(helper.adConstraints_);

  view->addSubview(container);
  const std::vector<std::shared_ptr<LayoutConstraint>> hostConstraints = {
      fix(container, LayoutAttribute::Height, size.height),
      tie(container, LayoutAttribute::Left, view, LayoutAttribute::Left),
      tie(container, LayoutAttribute::Right, view, LayoutAttribute::Right),
      tie(container, LayoutAttribute::Bottom, view->safeAreaLayoutGuide(), LayoutAttribute::Bottom, -size.height),
  };
  LayoutConstraint::activateConstraints(hostConstraints);
  // Host constraints join the banner's constraints so that the next call deactivates them as well.
  helper.adConstraints_.insert(helper.adConstraints_.end(), hostConstraints.begin(), hostConstraints.end());

  banner->startAutomaticallyRefreshingContents();
}

std::shared_ptr<platform::ViewController> KLHelper::viewControllerForPresentingModalView() {
  const auto window = platform::Application::sharedApplication().keyWindow();
  auto top = window ? window->rootViewController() : nullptr;
  while (top && top->presentedViewController()) top = top->presentedViewController();
  return top;
}
