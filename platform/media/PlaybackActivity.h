#pragma once

// Private to platform/media: which players of the process play, for the desktop's media
// controls.

namespace platform::media_detail {

// Records whether `player` plays now (it has an item and a rate other than 0). Main thread.
void setPlaying(const void* player, bool playing);

}  // namespace platform::media_detail
