// The audio player's screen: its interface layout, set-up, refreshes, the flip to the queue,
// the scrubber and the queue table. The playback is in KLAudioPlayerController.cpp.
#include <cmath>

#include "media/KLAudioPlayerController.h"
#include "media/KLAudioPlayerTableViewCell.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/kits/ImageLoader.h"
#include "platform/kits/MarqueeLabel.h"
#include "platform/media/VolumeView.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PresentationFrame.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/ViewFlip.h"

namespace {

using platform::Rect;

// Name under which buildLayout is registered and which loadView asks for; the two uses must stay
// the same string.
constexpr const char* layoutName = "KLAudioPlayerController";
// Reuse identifier of the queue rows; cellForRowAtIndexPath both dequeues with it and makes new
// cells with it.
constexpr const char* queueCellIdentifier = "Cell";
// Seconds each flip in showSongFiles takes, for the toggle button and for the artwork/queue square
// alike.
constexpr double flipDuration = 0.5;

// "185:07": whole minutes, not wrapped at the hour, and seconds.
std::string timeText(std::int64_t seconds) {
  // The minutes are whole divisions by 60, so 65 seconds gives "1:05".
  return platform::format("%d:%02d", static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
}

// Chooses both the form-sheet layout size here and the form-sheet presentation style in
// modalPresentationStyle.
bool isPad() { return platform::Device::currentDevice().userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad; }

// The interface layout "KLAudioPlayerController": the artwork square at the top (the queue
// behind it), then the title line, the times round the scrubber, the position, the buttons
// and the volume; as large as the screen on a phone, as the form sheet on a pad.
std::vector<std::shared_ptr<platform::View>> buildLayout(platform::InterfaceLayout::Outlets& outlets) {
  // On a pad the root takes the form sheet's size, matching the FormSheet style returned by
  // modalPresentationStyle.
  const platform::Size size = isPad() ? platform::formSheetSize : platform::Screen::mainScreen().bounds().size;
  const double width = size.width;
  // The square is capped at 55% of the height so the controls fit below it: a 320 by 568 screen
  // gives min(320, 312.4) = 312.4, centred at x = 3.8.
  const double side = std::min(width, size.height * 0.55);
  auto root = platform::make<platform::View>(Rect::make(0, 0, width, size.height));
  root->setBackgroundColor(platform::Color::white());

  auto container = platform::make<platform::View>(Rect::make((width - side) / 2, 0, side, side));
  // Table and artwork share the container's bounds; the table is added first, so the artwork
  // starts in front, and songTableShowing tells the two apart by which one is the last subview.
  auto table = platform::make<platform::TableView>(container->bounds(), platform::TableViewStyle::Plain);
  auto artwork = platform::make<platform::ImageView>(container->bounds());
  artwork->setContentMode(platform::ContentMode::ScaleAspectFit);
  // Opaque: the queue behind it must not show through a picture's clear corners.
  artwork->setBackgroundColor(platform::Color::white());
  container->addSubview(table);
  container->addSubview(artwork);

  // Each row sits below the one before: title at side + 8, the times 29 lower, the position 24
  // lower, the buttons 26 lower and the volume 56 lower.
  double y = side + 8;
  auto marquee = platform::make<platform::MarqueeLabel>(Rect::make(10, y, width - 20, 21));
  marquee->setTextAlignment(platform::TextAlignment::Center);
  y += 29;
  auto current = platform::make<platform::Label>(Rect::make(10, y, 44, 20));
  auto slider = platform::make<platform::Slider>(Rect::make(58, y, width - 116, 20));
  auto duration = platform::make<platform::Label>(Rect::make(width - 54, y, 44, 20));
  duration->setTextAlignment(platform::TextAlignment::Right);
  y += 24;
  auto index = platform::make<platform::Label>(Rect::make(10, y, width - 20, 18));
  index->setTextAlignment(platform::TextAlignment::Center);
  y += 26;

  const auto button = [&](std::shared_ptr<platform::Image> image, double x) {
    auto made = platform::make<platform::Button>(Rect::make(x, y, 44, 44));
    made->setImage(std::move(image), platform::ControlState::Normal);
    return made;
  };
  // The transport glyphs take the tint, greyed while their button is disabled.
  const auto transport = [&](const char* image, double x) {
    // Template rendering makes the glyph take the tint colour instead of the image's own colours.
    return button(platform::Image::imageNamed(image)->imageWithRenderingMode(platform::Image::RenderingMode::AlwaysTemplate), x);
  };
  // Five 44-point slots spread so the last ends at the right edge: a width of 320 gives a step of
  // 69 and x positions 0, 69, 138, 207 and 276.
  const double step = (width - 44) / 4;
  // Repeat and shuffle are not templated, so their pictures keep their own colours.
  auto repeat = button(platform::Image::imageNamed("player-repeat-none"), 0);
  auto previous = transport("player-previous", step);
  // Play and pause share one slot; updateViewForPlayerState hides one of the two according to
  // isPlaying.
  auto play = transport("player-play", step * 2);
  auto pause = transport("player-pause", step * 2);
  auto next = transport("player-next", step * 3);
  auto shuffle = button(platform::Image::imageNamed("player-shuffle-off"), step * 4);
  y += 56;
  auto volume = platform::make<platform::VolumeView>(Rect::make(20, y, width - 40, 34));

  // Subviews are added in this order, so each later view lies above the earlier ones.
  for (const auto& view : std::vector<std::shared_ptr<platform::View>>{
           container, marquee, current, slider, duration, index, repeat, previous, play, pause, next, shuffle, volume}) {
    root->addSubview(view);
  }
  // Each name here must match one tested in connectOutlet, or that member stays null.
  outlets.connect("view", root);
  outlets.connect("containerView", container);
  outlets.connect("artworkView", artwork);
  outlets.connect("songTableView", table);
  outlets.connect("marqueeLabel", marquee);
  outlets.connect("currentTime", current);
  outlets.connect("itemDuration", duration);
  outlets.connect("indexLabel", index);
  outlets.connect("progressSlider", slider);
  outlets.connect("volumeSlider", volume);
  outlets.connect("playButton", play);
  outlets.connect("pauseButton", pause);
  outlets.connect("previousButton", previous);
  outlets.connect("nextButton", next);
  outlets.connect("repeatButton", repeat);
  outlets.connect("shuffleButton", shuffle);
  return {root};
}

// A namespace-scope object, so the layout is registered during static initialisation, before any
// loadNamed call can look it up.
const platform::InterfaceLayout::Registration layout(layoutName, &buildLayout);

template <class Outlet>
void connect(std::shared_ptr<Outlet>& outlet, const std::shared_ptr<platform::View>& object) {
  // A view of another type leaves the outlet null instead of giving a bad cast.
  outlet = std::dynamic_pointer_cast<Outlet>(object);
}

}  // namespace

// Called once per outlet while loadNamed runs; a name that matches none of these tests is ignored.
void KLAudioPlayerController::connectOutlet(std::string_view name, const std::shared_ptr<platform::View>& object) {
  // Held only until loadView passes it to setView.
  if (name == "view") loadedView_ = object;
  if (name == "containerView") connect(containerView_, object);
  if (name == "artworkView") connect(artworkView_, object);
  if (name == "marqueeLabel") connect(marqueeLabel_, object);
  if (name == "currentTime") connect(currentTime_, object);
  if (name == "itemDuration") connect(itemDuration_, object);
  if (name == "indexLabel") connect(indexLabel_, object);
  if (name == "progressSlider") connect(progressSlider_, object);
  if (name == "volumeSlider") connect(volumeSlider_, object);
  if (name == "playButton") connect(playButton_, object);
  if (name == "pauseButton") connect(pauseButton_, object);
  if (name == "previousButton") connect(previousButton_, object);
  if (name == "nextButton") connect(nextButton_, object);
  if (name == "repeatButton") connect(repeatButton_, object);
  if (name == "shuffleButton") connect(shuffleButton_, object);
  if (name == "songTableView") {
    connect(songTableView_, object);
    // The queue's data source and delegate are the player, as the layout wires them.
    const auto self = std::static_pointer_cast<KLAudioPlayerController>(shared_from_this());
    if (songTableView_) {
      songTableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
      songTableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    }
  }
}

void KLAudioPlayerController::loadView() {
  (void)platform::InterfaceLayout::loadNamed(layoutName, this);
  // A layout that connected no "view" still leaves the controller with a blank view.
  setView(loadedView_ ? std::move(loadedView_) : platform::make<platform::View>());
}

void KLAudioPlayerController::viewDidLoad() {
  ViewController::viewDidLoad();
  setTitle(positionText());
  // The Done button is added only when isModal finds the controller presented, directly or through
  // its navigation controller or tab bar controller.
  if (isModal(*this)) {
    navigationItem()->setLeftBarButtonItem(platform::BarButtonItem::withSystemItem(
        platform::BarButtonSystemItem::Done, [weak = weak_from_this()] {
          if (const auto self = std::static_pointer_cast<KLAudioPlayerController>(weak.lock())) {
            self->dismissAudioPlayer();
          }
        }));
  }
  view()->setBackgroundColor(platform::Color::white());
  const auto weakSelf = std::weak_ptr(std::static_pointer_cast<KLAudioPlayerController>(shared_from_this()));
  // Wraps a member function as a control action that holds only a weak pointer, so a tap after the
  // controller is gone does nothing.
  const auto action = [weakSelf](void (KLAudioPlayerController::*method)()) {
    return [weakSelf, method] {
      if (const auto self = weakSelf.lock()) ((*self).*method)();
    };
  };

  // The toggle button shows the playlist glyph while the artwork is in front and the cover while
  // the queue is; each tap flips between them.
  toggleButton_ = platform::make<platform::Button>(Rect::make(0, 0, 30, 30));
  toggleButton_->setImage(platform::Image::imageNamed("player-playlist"), platform::ControlState::Normal);
  toggleButton_->addAction(platform::ControlEvent::TouchUpInside, action(&KLAudioPlayerController::showSongFiles));
  navigationItem()->setRightBarButtonItem(platform::BarButtonItem::withCustomView(toggleButton_));

  setUpMediaServices();

  marqueeLabel_->setRate(50);
  marqueeLabel_->setFadeLength(10);
  marqueeLabel_->setAnimationDelay(0);
  itemDuration_->setAdjustsFontSizeToFitWidth(true);
  currentTime_->setAdjustsFontSizeToFitWidth(true);
  progressSlider_->setMinimumValue(0);

  using platform::ControlEvent;
  previousButton_->addAction(ControlEvent::TouchUpInside, action(&KLAudioPlayerController::previous));
  // Only the starting state; updateViewForPlayerState re-evaluates Previous and Next on every
  // refresh.
  previousButton_->setEnabled(canGoToPreviousTrack());
  for (const auto& button : {previousButton_, playButton_, pauseButton_, nextButton_}) {
    button->setShowsTouchWhenHighlighted(true);
  }
  playButton_->addAction(ControlEvent::TouchUpInside, action(&KLAudioPlayerController::play));
  pauseButton_->addAction(ControlEvent::TouchUpInside, action(&KLAudioPlayerController::play));
  nextButton_->addAction(ControlEvent::TouchUpInside, action(&KLAudioPlayerController::next));
  nextButton_->setEnabled(canGoToNextTrack());
  repeatButton_->addAction(ControlEvent::TouchUpInside, action(&KLAudioPlayerController::toggleRepeat));
  shuffleButton_->addAction(ControlEvent::TouchUpInside, action(&KLAudioPlayerController::toggleShuffle));

  const auto capped = [](const char* name, platform::EdgeInsets insets) {
    const auto image = platform::Image::imageNamed(name);
    // A missing image gives a null track image instead of a call through null.
    return image ? image->resizableImageWithCapInsets(insets) : nullptr;
  };
  const auto& volume = volumeSlider_->volumeSlider();
  volume->setMinimumTrackImage(capped("player_volumeslider_min", {1, 1, 1, 1}), platform::ControlState::Normal);
  volume->setMaximumTrackImage(capped("player_volumeslider_max", {1, 1, 1, 1}), platform::ControlState::Normal);
  volumeSlider_->setShowsRouteButton(true);
  volumeSlider_->setShowsVolumeSlider(true);

  // Stretched from a left cap of 2 and a top cap of 2: one column and one row stretch.
  const auto stretchable = [&capped](const char* name) {
    const auto image = platform::Image::imageNamed(name);
    if (!image) return std::shared_ptr<platform::Image>();
    const platform::Size size = image->size();
    // A 10 by 6 image gives insets 2, 2, 3 and 7, leaving one middle column (10 - 2 - 7) and one
    // middle row (6 - 2 - 3); the max keeps the insets from going negative for images under 3
    // points.
    return capped(name, {2, 2, std::max(0.0, size.height - 3), std::max(0.0, size.width - 3)});
  };
  progressSlider_->setThumbImage(platform::Image::imageNamed("player_progress_thumb"), platform::ControlState::Normal);
  progressSlider_->setMinimumTrackImage(stretchable("player_progress_min"), platform::ControlState::Normal);
  progressSlider_->setMaximumTrackImage(stretchable("player_progress_max"), platform::ControlState::Normal);
  // A scrub runs TouchDown (pause), ValueChanged on each move (seek), then a touch-up; both
  // touch-up events are needed, or a drag that ends off the slider would leave playback paused.
  progressSlider_->addAction(ControlEvent::ValueChanged, action(&KLAudioPlayerController::progressSliderMoved));
  progressSlider_->addAction(ControlEvent::TouchUpInside, action(&KLAudioPlayerController::progressSliderTouchEnded));
  progressSlider_->addAction(ControlEvent::TouchUpOutside, action(&KLAudioPlayerController::progressSliderTouchEnded));
  progressSlider_->addAction(ControlEvent::TouchDown, action(&KLAudioPlayerController::progressSliderTouchStarted));
  // With no player or a zero duration the range is 0 to 100 for now; updateViewForPlayerInfo sets
  // the track's length as the maximum.
  const float duration = player_ ? player_->duration() : 0;
  progressSlider_->setMaximumValue(duration == 0 ? 100 : duration);
  progressSlider_->setMinimumValue(0);

  songTableView_->setSeparatorInset({.left = 5});
  auto footer = platform::make<platform::View>();
  footer->setBackgroundColor(platform::Color::clear());
  songTableView_->setTableFooterView(footer);

  // Fills the labels, buttons and artwork for the selected track now that every outlet is set.
  updateViewForPlayerInfo();
  updateViewForPlayerState();
  updateArtworkImage();
}

void KLAudioPlayerController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  // Refreshed again because the track or the play state may have changed while the screen was not
  // shown.
  updateViewForPlayerInfo();
  updateViewForPlayerState();
}

platform::ModalPresentationStyle KLAudioPlayerController::modalPresentationStyle() const {
  return isPad() ? platform::ModalPresentationStyle::FormSheet : platform::ModalPresentationStyle::CurrentContext;
}

std::string KLAudioPlayerController::positionText() {
  // The index is zero-based and shown one-based: selectedIndex_ 0 of 12 tracks gives "1 of 12",
  // used for both the title and the index label.
  return platform::format("%llu of %llu", static_cast<unsigned long long>(selectedIndex_ + 1),
                          static_cast<unsigned long long>(count()));
}

std::shared_ptr<KLAudioPlayerDataSource> KLAudioPlayerController::selectedTrackSource() {
  auto dataSource = dataSource_.lock();
  // Null when the data source has been released or the index is past the end, for example index 3
  // of 3 tracks; every refresh method then returns without touching the view.
  if (!dataSource || selectedIndex_ >= count()) return nullptr;
  return dataSource;
}

std::shared_ptr<platform::Image> KLAudioPlayerController::artworkViewImage() const {
  return artworkView_ ? artworkView_->image() : nullptr;
}

void KLAudioPlayerController::updateViewForPlayerInfo() {
  const auto dataSource = selectedTrackSource();
  if (!isViewLoaded() || !dataSource) return;
  // Starts from the length the data source reports for the track; a loaded player item replaces it
  // below.
  double seconds = dataSource->audioTrackAtIndex(static_cast<std::int64_t>(selectedIndex_)).duration();
  const auto item = player_ ? player_->currentItem() : nullptr;
  if (item) {
    const platform::MediaTime duration = item->duration();
    // An indefinite length (a stream) leaves the tags' length.
    if (!duration.isIndefinite()) seconds = duration.isValid() ? static_cast<double>(duration.wholeSeconds()) : 0;
  }
  itemDuration_->setText(timeText(static_cast<std::int64_t>(seconds)));
  indexLabel_->setText(positionText());
  progressSlider_->setMinimumValue(0);
  // The maximum is in seconds, so syncScrubber maps the playback time onto this range.
  progressSlider_->setMaximumValue(static_cast<float>(seconds));
}

void KLAudioPlayerController::updateViewForPlayerState() {
  const auto dataSource = selectedTrackSource();
  if (!isViewLoaded() || !dataSource) return;
  // Shown as "title - artist - album" in the scrolling label.
  marqueeLabel_->setText(dataSource->titleForTrack(*this, selectedIndex_) + " - " +
                         dataSource->artistForTrack(*this, selectedIndex_) + " - " +
                         dataSource->albumForTrack(*this, selectedIndex_));
  syncScrubber();
  platform::log("Current rate: %f", player_ ? player_->rate() : 0.0);
  const bool playing = isPlaying();
  playButton_->setHidden(playing);
  pauseButton_->setHidden(!playing);
  if (!songTableShowing()) updateArtworkImage();
  // Reloaded so each row's mark and now-playing indicator follow the current track and play state.
  songTableView_->reloadData();
  // With repeat or shuffle on, Next stays enabled even on the last track.
  nextButton_->setEnabled(repeatOne_ || repeatAll_ || shuffle_ || canGoToNextTrack());
  previousButton_->setEnabled(canGoToPreviousTrack());
}

void KLAudioPlayerController::updateArtworkImage() {
  const auto dataSource = selectedTrackSource();
  if (!isViewLoaded() || !dataSource) return;
  const auto placeholder = platform::Image::imageNamed("AudioPlayerNoArtwork");
  // The placeholder goes in first so the previous track's cover does not stay while loading, or
  // when the track has no artwork URL.
  artworkView_->setImage(placeholder);
  if (const auto url = dataSource->artworkURLForTrack(*this, selectedIndex_)) {
    platform::imageloader::setImageWithURLRequest(
        *artworkView_, platform::URLRequest(*url), placeholder,
        [weak = weak_from_this()](const std::shared_ptr<platform::Image>&) {
          if (const auto self = std::static_pointer_cast<KLAudioPlayerController>(weak.lock())) {
            self->updateNowPlayingInfoArtwork();
            // The cover may come after the queue was flipped to: the button shows it too.
            self->showArtworkOnToggleButtonWhileQueueShows();
          }
        });
  }
  // Also called right away, so while the queue shows the toggle button takes the placeholder at
  // once.
  showArtworkOnToggleButtonWhileQueueShows();
}

void KLAudioPlayerController::showArtworkOnToggleButtonWhileQueueShows() {
  // Does nothing while the artwork is in front; the button then keeps the playlist glyph.
  if (songTableShowing()) toggleButton_->setImage(artworkView_->image(), platform::ControlState::Normal);
}

void KLAudioPlayerController::syncScrubber() {
  // Past the end of the queue there is no track to show the time of.
  if (selectedIndex_ >= count()) return;
  const platform::MediaTime duration = playerItemDuration();
  if (!duration.isValid()) {
    // With no valid duration only the minimum is reset; the thumb and the time label are left as
    // they were.
    if (progressSlider_) progressSlider_->setMinimumValue(0);
    return;
  }
  const double seconds = duration.seconds();
  // The negated test also catches NaN, so zero, negative, NaN and infinite durations all leave the
  // scrubber unchanged.
  if (!(seconds > 0) || !std::isfinite(seconds)) return;
  if (progressSlider_ && player_) {
    const double minimum = progressSlider_->minimumValue();
    const double maximum = progressSlider_->maximumValue();
    const platform::MediaTime now = player_->currentTime();
    // The time is mapped proportionally onto the slider's range: a range of 0 to 180 taken from
    // the tags, a 200-second item and 100 seconds played give a value of 90.
    progressSlider_->setValue(static_cast<float>(minimum + (maximum - minimum) * now.seconds() / seconds));
    currentTime_->setText(timeText(now.wholeSeconds()));
  }
  // Reached even when the slider or the player is missing.
  updateNowPlayingInfoPlaybackTime();
}

bool KLAudioPlayerController::songTableShowing() const {
  if (!containerView_) return false;
  const auto& subviews = containerView_->subviews();
  // The queue counts as showing when it is the container's last, frontmost subview; before the
  // container exists the answer is false.
  return !subviews.empty() && subviews.back() == songTableView_;
}

void KLAudioPlayerController::showSongFiles() {
  platform::requireMainThread();
  if (!isViewLoaded()) return;
  // Read before the flips, since inserting a subview changes the answer.
  const bool queueWasShowing = songTableShowing();
  // Each direction of the flip turns the opposite way.
  const auto side = queueWasShowing ? platform::TransitionSubtype::FromLeft : platform::TransitionSubtype::FromRight;
  platform::flipView(*toggleButton_, side, flipDuration, [&] {
    toggleButton_->setImage(queueWasShowing ? platform::Image::imageNamed("player-playlist") : artworkView_->image(),
                            platform::ControlState::Normal);
  });
  platform::flipView(*containerView_, side, flipDuration, [&] {
    // Inserting at index 0 sends that view to the back: with the queue showing the table goes
    // behind and the artwork comes to the front, and the other way round.
    containerView_->insertSubviewAtIndex(queueWasShowing ? std::shared_ptr<platform::View>(songTableView_)
                                                         : std::shared_ptr<platform::View>(artworkView_),
                                         0);
  });
  // Only a row that exists: the queue may have shrunk under the current track.
  if (selectedIndex_ < songTableView_->numberOfRowsInSection(0)) {
    songTableView_->scrollToRowAtIndexPath({0, static_cast<std::size_t>(selectedIndex_)}, true);
  }
}

void KLAudioPlayerController::progressSliderTouchStarted() {
  platform::log("%s", __func__);
  // Scrubbing a paused player leaves the flag false, so playback stays paused after the touch
  // ends.
  if (!player_ || !player_->playing()) return;
  playerPlayingBeforeScrubbing_ = true;
  player_->pause();
}

void KLAudioPlayerController::progressSliderMoved() {
  platform::log("%s", __func__);
  // The slider value is truncated to whole seconds at a timescale of 1: 42.7 seeks to 42 seconds.
  if (player_) player_->seekToTime(platform::MediaTime::make(static_cast<std::int64_t>(progressSlider_->value()), 1));
  syncScrubber();
}

void KLAudioPlayerController::progressSliderTouchEnded() {
  platform::log("%s", __func__);
  // The flag is cleared first, so a later touch-up with no TouchDown before it does not resume
  // playback.
  if (!playerPlayingBeforeScrubbing_) return;
  playerPlayingBeforeScrubbing_ = false;
  if (player_) player_->play();
}

void KLAudioPlayerController::dismissAudioPlayer() {
  auto presenter = presentingViewController();
  // A controller that is not presented falls back to its parent; with neither, nothing is
  // dismissed.
  if (!presenter) presenter = parentViewController();
  if (presenter) presenter->dismissViewControllerAnimated(true);
}

std::size_t KLAudioPlayerController::numberOfRowsInSection(platform::TableView& /*tableView*/,
                                                           std::size_t /*section*/) {
  // Every section reports the whole queue; showSongFiles scrolls only within section 0.
  return static_cast<std::size_t>(count());
}

std::shared_ptr<platform::TableViewCell> KLAudioPlayerController::cellForRowAtIndexPath(
    platform::TableView& tableView, const platform::IndexPath& indexPath) {
  auto cell =
      std::dynamic_pointer_cast<KLAudioPlayerTableViewCell>(tableView.dequeueReusableCellWithIdentifier(queueCellIdentifier));
  if (!cell) cell = KLAudioPlayerTableViewCell::makeCell(queueCellIdentifier);
  const auto dataSource = dataSource_.lock();
  // Without a data source the cell is returned unfilled.
  if (!dataSource) return cell;
  const std::uint64_t row = indexPath.row;
  const auto placeholder = platform::Image::imageNamed("AudioPlayerNoArtwork");
  if (const auto url = dataSource->artworkURLForTrack(*this, row)) {
    // The placeholder shows until the loader sets the row's cover.
    platform::imageloader::setImageWithURLRequest(*cell->imageView(), platform::URLRequest(*url), placeholder);
  } else {
    cell->imageView()->setImage(placeholder);
  }
  cell->textLabel()->setText(dataSource->titleForTrack(*this, row));
  cell->detailTextLabel()->setText(dataSource->artistForTrack(*this, row));
  // Reused cells carry another row's state, so every row sets its mark and indicator again.
  const bool selected = row == selectedIndex_;
  cell->setIsSelectedIndex(selected);
  // The current row shows playing or paused according to isPlaying; every other row shows stopped.
  cell->setTrackState(selected ? (isPlaying() ? 1 : 2) : 0);
  return cell;
}

std::optional<double> KLAudioPlayerController::heightForRowAtIndexPath(platform::TableView& /*tableView*/,
                                                                      const platform::IndexPath& /*indexPath*/) {
  // Every row is 50 points high.
  return 50;
}

void KLAudioPlayerController::didSelectRowAtIndexPath(platform::TableView& tableView,
                                                      const platform::IndexPath& indexPath) {
  // The highlight is removed at once; the current track is marked through the cell's own state
  // when the rows reload.
  tableView.deselectRowAtIndexPath(indexPath, true);
  setSelectedIndex(indexPath.row);
}

bool isModal(const platform::ViewController& controller) {
  const auto presenter = controller.presentingViewController();
  if (!presenter) return false;
  // Presented directly by its presenter.
  if (presenter->presentedViewController().get() == &controller) return true;
  const auto navigation = controller.navigationController();
  if (navigation) {
    const auto navigationPresenter = navigation->presentingViewController();
    // Presented through its navigation controller, which was itself presented.
    if (navigationPresenter && navigationPresenter->presentedViewController() == navigation) return true;
  }
  const auto tabs = controller.tabBarController();
  // Otherwise modal only when its tab bar controller's presenter is itself a tab bar controller.
  return tabs && std::dynamic_pointer_cast<platform::TabBarController>(tabs->presentingViewController()) != nullptr;
}
