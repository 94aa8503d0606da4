/*
 * Keeps the last now-playing dictionary on the main thread and hands each new one to the MPRIS
 * service, starting the service on first use.
 */
#include "platform/media/NowPlayingInfoCenter.h"

#include "platform/media/MprisService.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/storage/AtomicFile.h"

namespace platform {

NowPlayingInfoCenter& NowPlayingInfoCenter::defaultCenter() {
  static auto* instance = new NowPlayingInfoCenter;
  return *instance;
}

void NowPlayingInfoCenter::setNowPlayingInfo(std::optional<Dictionary> info) {
  requireMainThread();
  nowPlayingInfo_ = std::move(info);
  auto& service = media_detail::MprisService::sharedInstance();
  // Only the first call connects; later calls return at once.
  service.start();
  service.publish(nowPlayingInfo_);
}

std::optional<Value> NowPlayingInfoCenter::artworkWithImage(const Image& image) {
  std::string contents;
  files::FileFailure failure;
  // The file's bytes are taken as they are, with no conversion; a failed read gives none.
  if (!files::readWholeFile(image.path(), contents, failure)) return std::nullopt;
  return Value(Data(contents.begin(), contents.end()));
}

}  // namespace platform
