// The desktop's engine: one playbin per player, with scaletempo as its audio filter so that
// other rates keep the pitch. A rate change is a flushing seek from where playback stands
// (with a negative rate, a seek that plays back to the start); readiness is the first
// ASYNC_DONE after loading, a seek lands at the next one, and the end is the EOS message.
//
// Bus messages are read by a thread of the engine's own and handed to the main queue, each
// tagged with the epoch it belongs to: the main thread posts an epoch marker to the bus
// before every load and seek, so messages of an item since replaced, or an end that a seek
// has overtaken, are told apart from the current ones and dropped.
//
// The sound server's requests to the audio sink (a request to pause when it holds our stream
// back for another, to play when it lets it go) are the audio session's interruptions, for
// whatever item plays.

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/base/Log.h"
#include "platform/media/PlaybackEngine.h"
#include "platform/media/PlaybackEngines.h"
#include "platform/media/PlayerItem.h"
#include "platform/media/SoundServerRequests.h"
#include "platform/runtime/DispatchQueue.h"

namespace platform {
namespace {

using media_detail::playerItemError;

constexpr const char* epochMessage = "vexmo-epoch";
constexpr const char* stopMessage = "vexmo-stop";
constexpr std::int32_t nanosecondsPerSecond = 1'000'000'000;

struct GstObjectRelease {
  void operator()(gpointer object) const { gst_object_unref(object); }
};
using ElementHandle = std::unique_ptr<GstElement, GstObjectRelease>;
using BusHandle = std::unique_ptr<GstBus, GstObjectRelease>;

struct MessageRelease {
  void operator()(GstMessage* message) const { gst_message_unref(message); }
};
using MessageHandle = std::unique_ptr<GstMessage, MessageRelease>;

// Initialises GStreamer once per process; none when it can run, else why not.
const std::optional<Error>& initialisationFailure() {
  static const std::optional<Error> failure = []() -> std::optional<Error> {
    GError* error = nullptr;
    if (gst_init_check(nullptr, nullptr, &error)) return std::nullopt;
    const std::string message = error ? error->message : "unknown reason";
    g_clear_error(&error);
    return playerItemError(static_cast<std::int64_t>(PlayerItem::ErrorCode::PlaybackFailed),
                           "GStreamer cannot start: " + message);
  }();
  return failure;
}

Error errorOfMessage(GstMessage* message) {
  GError* error = nullptr;
  gchar* debug = nullptr;
  gst_message_parse_error(message, &error, &debug);
  auto code = PlayerItem::ErrorCode::PlaybackFailed;
  if (error->domain == GST_RESOURCE_ERROR &&
      (error->code == GST_RESOURCE_ERROR_NOT_FOUND || error->code == GST_RESOURCE_ERROR_OPEN_READ ||
       error->code == GST_RESOURCE_ERROR_READ)) {
    code = PlayerItem::ErrorCode::ResourceNotFound;
  } else if ((error->domain == GST_STREAM_ERROR &&
              (error->code == GST_STREAM_ERROR_TYPE_NOT_FOUND || error->code == GST_STREAM_ERROR_WRONG_TYPE ||
               error->code == GST_STREAM_ERROR_CODEC_NOT_FOUND || error->code == GST_STREAM_ERROR_DECODE ||
               error->code == GST_STREAM_ERROR_DEMUX || error->code == GST_STREAM_ERROR_FORMAT)) ||
             (error->domain == GST_CORE_ERROR && error->code == GST_CORE_ERROR_MISSING_PLUGIN)) {
    code = PlayerItem::ErrorCode::UnsupportedFormat;
  }
  Error converted = playerItemError(static_cast<std::int64_t>(code), error->message);
  if (debug) converted.userInfo["EngineDebugInfo"] = std::string(debug);
  g_error_free(error);
  g_free(debug);
  return converted;
}

// The element `factory` makes, or null (logged) when it is not installed.
ElementHandle makeElement(const char* factory) {
  GstElement* element = gst_element_factory_make(factory, nullptr);
  if (!element) {
    log("GStreamer has no %s element", factory);
    return nullptr;
  }
  return ElementHandle(GST_ELEMENT(gst_object_ref_sink(element)));
}

// Audio in 16-bit samples, written as a WAV file at `path` as fast as it decodes.
ElementHandle makeCaptureSink(const std::string& path) {
  ElementHandle bin(GST_ELEMENT(gst_object_ref_sink(gst_bin_new(nullptr))));
  ElementHandle convert = makeElement("audioconvert");
  ElementHandle filter = makeElement("capsfilter");
  ElementHandle encoder = makeElement("wavenc");
  ElementHandle file = makeElement("filesink");
  if (!convert || !filter || !encoder || !file) return nullptr;
  GstCaps* caps = gst_caps_from_string("audio/x-raw,format=S16LE");
  g_object_set(filter.get(), "caps", caps, nullptr);
  gst_caps_unref(caps);
  // A property rather than a pipeline description: a path is never parsed as syntax.
  g_object_set(file.get(), "location", path.c_str(), "sync", FALSE, nullptr);
  gst_bin_add_many(GST_BIN(bin.get()), convert.get(), filter.get(), encoder.get(), file.get(), nullptr);
  if (!gst_element_link_many(convert.get(), filter.get(), encoder.get(), file.get(), nullptr)) return nullptr;
  GstPad* input = gst_element_get_static_pad(convert.get(), "sink");
  gst_element_add_pad(bin.get(), gst_ghost_pad_new("sink", input));
  gst_object_unref(input);
  return bin;
}

ElementHandle makeAudioSink() {
  switch (playback::audioOutput()) {
    case playback::AudioOutput::Desktop:
      // Falls back to a silent sink by itself where no sound output opens.
      return makeElement("autoaudiosink");
    case playback::AudioOutput::Silent:
      if (auto sink = makeElement("fakeaudiosink")) return sink;
      if (auto sink = makeElement("fakesink")) {
        g_object_set(sink.get(), "sync", TRUE, nullptr);
        return sink;
      }
      return nullptr;
    case playback::AudioOutput::File:
      return makeCaptureSink(playback::audioCapturePath());
  }
  return nullptr;
}

// The last video frame, written by the streaming thread and read by the main thread. Each
// new frame wakes the main run loop (where the display redraws) unless a wake is already on
// its way and the frame it woke for has not been read yet: a slow main thread is woken once,
// however many frames pass meanwhile.
struct FrameSlot {
  std::mutex mutex;
  std::shared_ptr<const Bitmap> frame;
  bool wakePending = false;

  void store(Bitmap bitmap) {
    auto shared = std::make_shared<const Bitmap>(std::move(bitmap));
    {
      const std::lock_guard lock(mutex);
      frame = std::move(shared);
      if (wakePending) return;
      wakePending = true;
    }
    DispatchQueue::main().async([] {});
  }

  std::shared_ptr<const Bitmap> read() {
    const std::lock_guard lock(mutex);
    wakePending = false;
    return frame;
  }

  void clear() {
    const std::lock_guard lock(mutex);
    frame.reset();
  }
};

GstFlowReturn storeFrame(GstAppSink* sink, gpointer data) {
  GstSample* sample = gst_app_sink_pull_sample(sink);
  if (!sample) return GST_FLOW_EOS;
  GstVideoInfo info;
  GstMapInfo map;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) && buffer &&
      gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    Bitmap bitmap;
    bitmap.width = static_cast<std::uint32_t>(GST_VIDEO_INFO_WIDTH(&info));
    bitmap.height = static_cast<std::uint32_t>(GST_VIDEO_INFO_HEIGHT(&info));
    const std::size_t rowBytes = std::size_t{bitmap.width} * 4;
    const auto stride = static_cast<std::size_t>(GST_VIDEO_INFO_PLANE_STRIDE(&info, 0));
    if (stride >= rowBytes && map.size >= stride * (bitmap.height - 1) + rowBytes) {
      bitmap.pixels.resize(rowBytes * bitmap.height);
      for (std::uint32_t row = 0; row < bitmap.height; ++row) {
        std::memcpy(bitmap.pixels.data() + row * rowBytes, map.data + row * stride, rowBytes);
      }
      static_cast<FrameSlot*>(data)->store(std::move(bitmap));
    }
    gst_buffer_unmap(buffer, &map);
  }
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

class GStreamerPlaybackEngine final : public media_detail::PlaybackEngine {
 public:
  GStreamerPlaybackEngine(media_detail::PlaybackEngineClient& client, ElementHandle pipeline, ElementHandle audioSink)
      : client_(client),
        pipeline_(std::move(pipeline)),
        audioSink_(std::move(audioSink)),
        bus_(gst_element_get_bus(pipeline_.get())) {
    busThread_ = std::thread([this] { readBus(); });
  }

  ~GStreamerPlaybackEngine() override {
    media_detail::outputWentAway(this);
    // Silent at once; then the bus thread is told to stop behind whatever it still reads. A
    // pipeline set to NULL sets its bus flushing, which would drop that message.
    gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
    gst_bus_set_flushing(bus_.get(), FALSE);
    gst_bus_post(bus_.get(), gst_message_new_application(nullptr, gst_structure_new_empty(stopMessage)));
    busThread_.join();
  }

  // Made by makeGStreamerEngine(): the frame slot must be in place before any frame comes.
  FrameSlot& frameSlot() { return frameSlot_; }

  void load(const URL& url) override {
    unload();
    g_object_set(pipeline_.get(), "uri", url.absoluteString().c_str(), nullptr);
    gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED);
  }

  void unload() override {
    gst_element_set_state(pipeline_.get(), GST_STATE_READY);
    // Whatever the former item left on the bus goes, and the marker opens the next epoch.
    gst_bus_set_flushing(bus_.get(), TRUE);
    gst_bus_set_flushing(bus_.get(), FALSE);
    loadEpoch_ = postEpochMarker();
    loaded_ = false;
    failed_ = false;
    ended_ = false;
    userSeekPending_ = false;
    segmentRate_ = 1;
    duration_ = -1;
    frameSlot_.clear();
  }

  void play(double rate) override {
    if (rate != segmentRate_ || ended_) seekTo(restartPosition(), rate, SeekKind::RateChange);
    gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING);
  }

  void pause() override { gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED); }

  void seek(MediaTime time) override {
    seekTo(time.convertScale(nanosecondsPerSecond).value, segmentRate_, SeekKind::Requested);
  }

  MediaTime currentTime() override {
    gint64 position = 0;
    if (gst_element_query_position(pipeline_.get(), GST_FORMAT_TIME, &position) && position >= 0) {
      lastPosition_ = position;
    }
    return MediaTime::make(lastPosition_, nanosecondsPerSecond);
  }

  void setVolume(float volume) override { g_object_set(pipeline_.get(), "volume", static_cast<gdouble>(volume), nullptr); }

  std::shared_ptr<const Bitmap> currentVideoFrame() const override { return frameSlot_.read(); }

 private:
  enum class SeekKind { Requested, RateChange };
  enum class Event { AsyncDone, EndOfStream, Failure };

  std::uint64_t postEpochMarker() {
    ++epoch_;
    GstStructure* marker = gst_structure_new(epochMessage, "epoch", G_TYPE_UINT64, static_cast<guint64>(epoch_), nullptr);
    gst_bus_post(bus_.get(), gst_message_new_application(nullptr, marker));
    return epoch_;
  }

  // Where playback stands, or the edge it stopped at.
  [[nodiscard]] gint64 restartPosition() {
    if (ended_) return segmentRate_ > 0 ? std::max<gint64>(duration_, 0) : 0;
    return currentTime().value;
  }

  void seekTo(gint64 position, double rate, SeekKind kind) {
    const std::uint64_t epoch = postEpochMarker();
    lastSeekEpoch_ = epoch;
    if (kind == SeekKind::Requested) {
      userSeekPending_ = true;
      userSeekEpoch_ = epoch;
    }
    ended_ = false;
    segmentRate_ = rate;
    lastPosition_ = position;
    const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    // Backwards, playback runs from `position` down to the start.
    const bool sent = rate > 0 ? gst_element_seek(pipeline_.get(), rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET,
                                                  position, GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE)
                               : gst_element_seek(pipeline_.get(), rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, 0,
                                                  GST_SEEK_TYPE_SET, position);
    if (sent) return;
    log("GStreamer refused a seek to %.3f s at rate %.2f", static_cast<double>(position) / nanosecondsPerSecond, rate);
    // No ASYNC_DONE will come for it: the seek ends where it is.
    if (kind == SeekKind::Requested) deliver(epoch, Event::AsyncDone);
  }

  // The bus thread: hands each message to the main queue with the epoch it came in.
  void readBus() {
    std::uint64_t epoch = 0;
    const auto wanted = static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_EOS | GST_MESSAGE_ERROR |
                                                    GST_MESSAGE_APPLICATION | GST_MESSAGE_REQUEST_STATE);
    while (true) {
      const MessageHandle message(gst_bus_timed_pop_filtered(bus_.get(), GST_CLOCK_TIME_NONE, wanted));
      if (!message) continue;
      switch (GST_MESSAGE_TYPE(message.get())) {
        case GST_MESSAGE_APPLICATION: {
          const GstStructure* structure = gst_message_get_structure(message.get());
          if (gst_structure_has_name(structure, stopMessage)) return;
          guint64 marked = 0;
          if (gst_structure_get_uint64(structure, "epoch", &marked)) epoch = marked;
          break;
        }
        case GST_MESSAGE_ASYNC_DONE:
          deliver(epoch, Event::AsyncDone);
          break;
        case GST_MESSAGE_EOS:
          deliver(epoch, Event::EndOfStream);
          break;
        case GST_MESSAGE_ERROR:
          deliver(epoch, Event::Failure, errorOfMessage(message.get()));
          break;
        case GST_MESSAGE_REQUEST_STATE:
          passOnSoundServerRequest(message.get());
          break;
        default:
          break;
      }
    }
  }

  // A request of the audio sink (or an element inside it) to pause or to play.
  void passOnSoundServerRequest(GstMessage* message) {
    if (!gst_object_has_as_ancestor(GST_MESSAGE_SRC(message), GST_OBJECT(audioSink_.get()))) return;
    GstState state = GST_STATE_VOID_PENDING;
    gst_message_parse_request_state(message, &state);
    if (state != GST_STATE_PAUSED && state != GST_STATE_PLAYING) return;
    const auto request =
        state == GST_STATE_PAUSED ? media_detail::SoundServerRequest::Pause : media_detail::SoundServerRequest::Play;
    DispatchQueue::main().async([alive = std::weak_ptr(alive_), this, request] {
      if (alive.lock()) media_detail::soundServerRequested(this, request);
    });
  }

  void deliver(std::uint64_t epoch, Event event, std::optional<Error> error = std::nullopt) {
    DispatchQueue::main().async([alive = std::weak_ptr(alive_), this, epoch, event, error = std::move(error)] {
      if (alive.lock()) handle(epoch, event, error);
    });
  }

  void handle(std::uint64_t epoch, Event event, const std::optional<Error>& error) {
    if (epoch < loadEpoch_ || failed_) return;
    switch (event) {
      case Event::Failure:
        // One failure may post two errors: the first one tells.
        failed_ = true;
        client_.engineDidFail(*error);
        return;
      case Event::AsyncDone:
        if (!loaded_) {
          loaded_ = true;
          gint64 duration = -1;
          if (gst_element_query_duration(pipeline_.get(), GST_FORMAT_TIME, &duration) && duration >= 0) {
            duration_ = duration;
          }
          client_.engineDidLoad(duration_ >= 0 ? MediaTime::make(duration_, nanosecondsPerSecond)
                                               : MediaTime::indefinite());
        } else if (userSeekPending_ && epoch >= userSeekEpoch_) {
          userSeekPending_ = false;
          client_.engineDidFinishSeeking();
        }
        return;
      case Event::EndOfStream:
        if (epoch < lastSeekEpoch_ || !loaded_) return;
        ended_ = true;
        client_.engineDidReachEnd();
        return;
    }
  }

  media_detail::PlaybackEngineClient& client_;
  const ElementHandle pipeline_;
  const ElementHandle audioSink_;  // inside the pipeline
  const BusHandle bus_;
  mutable FrameSlot frameSlot_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // Main thread only:
  std::uint64_t epoch_ = 0;
  std::uint64_t loadEpoch_ = 0;
  std::uint64_t lastSeekEpoch_ = 0;
  std::uint64_t userSeekEpoch_ = 0;
  bool userSeekPending_ = false;
  bool loaded_ = false;
  bool failed_ = false;
  bool ended_ = false;
  double segmentRate_ = 1;
  gint64 duration_ = -1;
  gint64 lastPosition_ = 0;
  std::thread busThread_;  // last: it starts once the rest is in place
};

}  // namespace

namespace media_detail {

std::unique_ptr<PlaybackEngine> makeGStreamerEngine(PlaybackEngineClient& client, Error& error) {
  if (const auto& failure = initialisationFailure()) {
    error = *failure;
    return nullptr;
  }
  ElementHandle pipeline = makeElement("playbin");
  ElementHandle tempo = makeElement("scaletempo");
  ElementHandle audioSink = makeAudioSink();
  ElementHandle videoSink = makeElement("appsink");
  if (!pipeline || !tempo || !audioSink || !videoSink) {
    error = playerItemError(static_cast<std::int64_t>(PlayerItem::ErrorCode::PlaybackFailed),
                            "GStreamer lacks the elements a player needs");
    return nullptr;
  }
  GstCaps* rgba = gst_caps_from_string("video/x-raw,format=RGBA");
  g_object_set(videoSink.get(), "caps", rgba, "max-buffers", 1U, "drop", TRUE, nullptr);
  gst_caps_unref(rgba);
  g_object_set(pipeline.get(), "audio-filter", tempo.get(), "audio-sink", audioSink.get(), "video-sink",
               videoSink.get(), nullptr);

  auto engine = std::make_unique<GStreamerPlaybackEngine>(client, std::move(pipeline), std::move(audioSink));
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = storeFrame;
  gst_app_sink_set_callbacks(GST_APP_SINK(videoSink.get()), &callbacks, &engine->frameSlot(), nullptr);
  return engine;
}

}  // namespace media_detail
}  // namespace platform
