/*
 * Answers duration and play state from the current item and its rate.
 */
#include "media/KLAVPlayer.h"

float KLAVPlayer::duration() const {
  const auto item = currentItem();
  if (!item) return 0;
  return static_cast<float>(item->duration().wholeSeconds());
}

bool KLAVPlayer::playing() const { return currentItem() && rate() != 0; }
