#pragma once

// An audio output for tests that stands in for the sound server's: once installed, GStreamer's
// automatic audio sink picks it over every installed one (it ranks above them), so players on
// the desktop output play into it. It plays nothing and keeps time as a sound card would. On
// the test's word every one of them posts what a sound server's sink posts on its pipeline's
// bus when the server holds the stream back for another (a request to pause) and when it
// lets it go again (a request to play).
namespace testsupport {

// Once per process, before the players are made; later calls change nothing. Whether it is
// installed.
[[nodiscard]] bool installSoundServerSink();
// Every such sink there is asks its pipeline to pause.
void soundServerHoldsStreamsBack();
// Every such sink there is asks its pipeline to play.
void soundServerLetsStreamsGo();

}  // namespace testsupport
