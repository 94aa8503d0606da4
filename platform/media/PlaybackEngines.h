#pragma once

#include <string>

#include "platform/base/Date.h"

// Which engine the players made from now on decode and play their items with, and the
// settings of each. Main thread only.
//
// GStreamer plays through the desktop's sound output (silently where none opens) and keeps
// video frames for the display. The simulated engine plays nothing: it reads an item's
// duration from the file's headers (or from a declared duration), is ready one main-queue
// turn after loading, fails missing and non-media files as GStreamer does, and moves its
// position with platform::clock, so that tests drive playback on virtual time. Test programs
// start on the simulated engine: the environment variable VEXMO_PLAYBACK_ENGINE=simulated
// chooses it (tests/support sets it); anything else chooses GStreamer.
namespace platform::playback {

enum class Engine { GStreamer, Simulated };

void useEngine(Engine engine);
[[nodiscard]] Engine engine();

// Where GStreamer sends the sound of players made from now on.
enum class AudioOutput {
  Desktop,  // the desktop's sound output, silent where none opens
  Silent,   // a silent output that keeps time as a sound card would
  File,     // a 16-bit WAV file at audioCapturePath(), written as fast as it decodes
};
void setAudioOutput(AudioOutput output, std::string capturePath = {});
[[nodiscard]] AudioOutput audioOutput();
[[nodiscard]] const std::string& audioCapturePath();

// The simulated engine: the file at `path` lasts `seconds` (it need not hold media).
void declareSimulatedDuration(const std::string& path, TimeInterval seconds);
// Whether the simulated engine finds itself unable to run for the players made from now on,
// so that their status is failed.
void setSimulatedEngineFails(bool fails);

}  // namespace platform::playback
