#pragma once

// Private to platform/media: what the desktop's sound server asks of the players' audio
// outputs, as the audio session's interruptions.

namespace platform::media_detail {

enum class SoundServerRequest {
  Pause,  // stop for another stream (a call, say): the server holds ours back
  Play,   // the other stream is done: ours may play again
};

// The sound server asked `output` (an engine's audio output) to pause or to play again. The
// first output asked to pause begins an interruption; it ends, with the option to resume,
// once every output asked to pause has been asked to play. Repeated requests change nothing.
// Main thread.
void soundServerRequested(const void* output, SoundServerRequest request);

// `output` is gone. When it was the last one held back, the interruption ends without the
// option to resume: nothing of it is left to resume. Main thread.
void outputWentAway(const void* output);

}  // namespace platform::media_detail
