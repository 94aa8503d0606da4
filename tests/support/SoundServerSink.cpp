/*
 * Defines a GStreamer sink element that outputs nothing but syncs each buffer to the pipeline
 * clock, and registers it once above the other audio sinks. Every live instance sits in a list
 * guarded by a mutex: it joins the list in the instance init and leaves it in the finaliser.
 * everySinkRequests takes a reference to each listed sink under the lock, then posts a state
 * request on each sink's bus after releasing it.
 */
#include "tests/support/SoundServerSink.h"

#include <gst/base/gstbasesink.h>
#include <gst/gst.h>

#include <algorithm>
#include <mutex>
#include <vector>

G_DECLARE_FINAL_TYPE(VexmoSoundServerSink, vexmo_sound_server_sink, VEXMO, SOUND_SERVER_SINK, GstBaseSink)

struct _VexmoSoundServerSink {
  GstBaseSink parent_instance;
};

G_DEFINE_TYPE(VexmoSoundServerSink, vexmo_sound_server_sink, GST_TYPE_BASE_SINK)

namespace {

// The sinks alive now; made and finalised on streaming and main threads alike.
struct LiveSinks {
  std::mutex mutex;
  std::vector<GstElement*> sinks;
};

LiveSinks& liveSinks() {
  // Allocated and never deleted, so the list stays usable by sinks finalised at any point of
  // process exit, even after other statics are destroyed.
  static auto* live = new LiveSinks;
  return *live;
}

GstStaticPadTemplate sinkTemplate = GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS,
                                                             GST_STATIC_CAPS("audio/x-raw"));

// Accepts each buffer without output; with sync on, the base sink has already waited until the
// buffer's time before calling this.
GstFlowReturn renderNothing(GstBaseSink* /*sink*/, GstBuffer* /*buffer*/) { return GST_FLOW_OK; }

void forget(GObject* object) {
  auto& live = liveSinks();
  {
    const std::lock_guard lock(live.mutex);
    // Removed before the parent finaliser runs, so the list never holds a sink whose memory the
    // parent is freeing.
    std::erase(live.sinks, GST_ELEMENT(object));
  }
  G_OBJECT_CLASS(vexmo_sound_server_sink_parent_class)->finalize(object);
}

// What a sound server's sink posts: a request, from the sink, that its pipeline change state.
void everySinkRequests(GstState state) {
  std::vector<GstElement*> sinks;
  {
    auto& live = liveSinks();
    const std::lock_guard lock(live.mutex);
    // Each sink is referenced while the lock is held, so it stays alive after the lock is
    // released. Posting happens outside the lock because a handler called synchronously from the
    // post could finalise a sink, and forget would then wait on this same non-recursive mutex.
    for (GstElement* sink : live.sinks) sinks.push_back(GST_ELEMENT(gst_object_ref(sink)));
  }
  for (GstElement* sink : sinks) {
    gst_element_post_message(sink, gst_message_new_request_state(GST_OBJECT(sink), state));
    gst_object_unref(sink);
  }
}

}  // namespace

static void vexmo_sound_server_sink_class_init(VexmoSoundServerSinkClass* sinkClass) {
  G_OBJECT_CLASS(sinkClass)->finalize = forget;
  GstElementClass* elementClass = GST_ELEMENT_CLASS(sinkClass);
  gst_element_class_set_static_metadata(elementClass, "Test sound server sink", "Sink/Audio",
                                        "Keeps time and asks to pause and play as a sound server's sink does",
                                        "Vexmo tests");
  gst_element_class_add_static_pad_template(elementClass, &sinkTemplate);
  GST_BASE_SINK_CLASS(sinkClass)->render = renderNothing;
}

static void vexmo_sound_server_sink_init(VexmoSoundServerSink* sink) {
  // With sync on, the base sink waits on the pipeline clock for each buffer, so playback advances
  // at real speed as it would on a sound card.
  gst_base_sink_set_sync(GST_BASE_SINK(sink), TRUE);
  auto& live = liveSinks();
  const std::lock_guard lock(live.mutex);
  live.sinks.push_back(GST_ELEMENT(sink));
}

namespace testsupport {

bool installSoundServerSink() {
  // A function-local static runs its initialiser once, even with concurrent callers. gst_init and
  // registration therefore happen once, and later calls return the stored result.
  static const bool installed = [] {
    gst_init(nullptr, nullptr);
    // A null plugin registers the element for this process only. Ranking above primary makes
    // automatic audio sinks choose it.
    return gst_element_register(nullptr, "vexmosoundserversink", GST_RANK_PRIMARY + 100,
                                vexmo_sound_server_sink_get_type()) == TRUE;
  }();
  return installed;
}

void soundServerHoldsStreamsBack() { everySinkRequests(GST_STATE_PAUSED); }
void soundServerLetsStreamsGo() { everySinkRequests(GST_STATE_PLAYING); }

}  // namespace testsupport
