/*
 * Keeps the network-activity flag in one atomic for the whole process, which is what lets any
 * thread set or read it.
 */
#include "platform/ui/StatusBar.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<bool> networkActivityIndicatorVisible{false};

}  // namespace

void setNetworkActivityIndicatorVisible(bool visible) { networkActivityIndicatorVisible.store(visible); }

bool isNetworkActivityIndicatorVisible() { return networkActivityIndicatorVisible.load(); }

}  // namespace platform
