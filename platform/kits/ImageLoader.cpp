/*
 * Loads images from file URLs into image views, using a memory cache keyed by URL string and a
 * table of the last request each view made. setImageWithURLRequest records the request, then
 * either answers from the cache or shows the placeholder and sends the file to the global queue to
 * be decoded. The result returns to the main queue through finish, which drops it unless the view
 * still waits for that same request.
 */
#include "platform/kits/ImageLoader.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "platform/base/Log.h"
#include "platform/base/Path.h"
#include "platform/media/Bitmap.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

namespace platform::imageloader {

namespace {

// The request each view waits for, by view; a view's entry goes with its next request.
struct Pending {
  std::weak_ptr<ImageView> view;
  std::uint64_t request = 0;
};

// Allocated once and never freed, so these maps outlive static destruction; they are used only on
// the main thread.
std::map<const ImageView*, Pending>& pendingRequests() {
  static auto* pending = new std::map<const ImageView*, Pending>();
  return *pending;
}

// Entries stay until removeAllCachedImages; nothing else removes them.
std::map<std::string, std::shared_ptr<Image>>& cache() {
  static auto* images = new std::map<std::string, std::shared_ptr<Image>>();
  return *images;
}

// The picture in the file, decoded to prove it whole; none when it is missing or undecodable.
std::shared_ptr<Image> decodedImage(const std::string& filePath) {
  std::ifstream file(filePath, std::ios::binary);
  if (!file) return nullptr;
  const Data bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const auto bitmap = decodeImage(bytes);
  if (!bitmap) return nullptr;
  // The decoded pixels are not kept; the image holds the file's name, its path and the decoded
  // size.
  return std::make_shared<Image>(path::lastPathComponent(filePath), filePath,
                                 Size{static_cast<double>(bitmap->width), static_cast<double>(bitmap->height)});
}

void dropDeadViews() {
  std::erase_if(pendingRequests(), [](const auto& entry) { return entry.second.view.expired(); });
}

}  // namespace

void setImageWithURLRequest(ImageView& view, const URLRequest& request, std::shared_ptr<Image> placeholder,
                            Success success, Failure failure) {
  requireMainThread();
  static std::uint64_t lastRequest = 0;
  // Removes the entries of destroyed views, so the map does not grow with them.
  dropDeadViews();
  const std::uint64_t requestNumber = ++lastRequest;
  // view.shared_from_this requires the view to be owned by a shared_ptr.
  pendingRequests()[&view] = Pending{std::static_pointer_cast<ImageView>(view.shared_from_this()), requestNumber};

  const std::string key = request.url().absoluteString();
  if (const auto cached = cache().find(key); cached != cache().end()) {
    // A cache hit ends the view's wait, so a load still in flight for it finds no entry. Example:
    // request 1 is loading, request 2 hits the cache, and request 1's finish returns early.
    pendingRequests().erase(&view);
    view.setImage(cached->second);
    if (success) success(cached->second);
    return;
  }
  view.setImage(std::move(placeholder));

  auto finish = [viewAddress = &view, requestNumber, key, success = std::move(success),
                       failure = std::move(failure)](std::shared_ptr<Image> image) {
    const auto found = pendingRequests().find(viewAddress);
    if (found == pendingRequests().end() || found->second.request != requestNumber) return;
    const auto shownIn = found->second.view.lock();
    pendingRequests().erase(found);
    if (!shownIn) return;
    // On failure the view keeps the placeholder.
    if (!image) {
      if (failure) failure();
      return;
    }
    cache()[key] = image;
    shownIn->setImage(image);
    if (success) success(image);
  };
  if (!request.url().isFileURL()) {
    log("image loader: %s is not a file URL", key.c_str());
    // A non-file URL fails on a later turn of the main queue, never inside this call.
    DispatchQueue::main().async([finish] { finish(nullptr); });
    return;
  }
  // The completion goes back to the main queue whole, so that it is also let go there.
  DispatchQueue::global().async([filePath = request.url().path(), finish = std::move(finish)]() mutable {
    auto image = decodedImage(filePath);
    DispatchQueue::main().async([finish = std::move(finish), image = std::move(image)] { finish(image); });
  });
}

void removeAllCachedImages() {
  requireMainThread();
  cache().clear();
}

}  // namespace platform::imageloader
