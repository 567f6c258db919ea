#pragma once

#include <gst/gst.h>
#include <QScopeGuard>
#include <atomic>
#include <mutex>
#include "ElementsAdded.h"

// The media's sound outputs followed as made, and made to place their sound late or early.

namespace {

// The last sound output the media made, seen as it is put in a bin (a
// reference; none before).
inline std::mutex g_outputMutex;
inline GstElement* g_lastOutput = nullptr;

// The next sound output made places its sound late (see lagNextSoundOutput).
inline std::atomic<bool> g_lagNextOutput = false;

// Moves where the sound output places what it is given by shift (later when
// positive), from the buffer this sees on, as a reading of its server's
// clock that far off would have it.
inline void placeSoundElsewhere(GstElement* sink, GstPadProbeInfo* info, GstClockTimeDiff shift)
{
    GstClock* clock = gst_element_provide_clock(sink);
    if (!clock) return;
    GstClockTime internal = 0, external = 0, num = 1, denom = 1;
    gst_clock_get_calibration(clock, &internal, &external, &num, &denom);
    gst_clock_set_calibration(clock, internal, GstClockTime(GstClockTimeDiff(external) - shift),
                              num, denom);
    gst_object_unref(clock);
    // Placed there at once, as a buffer is after a start.
    GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
    GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DISCONT);
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
}

inline gboolean onElementAdded(GSignalInvocationHint*, guint count, const GValue* values, gpointer)
{
    auto* object = count >= 2 ? G_OBJECT(g_value_get_object(&values[1])) : nullptr;
    GstElementFactory* factory =
        object && GST_IS_ELEMENT(object) ? gst_element_get_factory(GST_ELEMENT(object)) : nullptr;
    if (factory && g_str_equal(GST_OBJECT_NAME(factory), "pulsesink")) {
        std::lock_guard lock(g_outputMutex);
        if (g_lastOutput) gst_object_unref(g_lastOutput);
        g_lastOutput = GST_ELEMENT(gst_object_ref(object));
        // Before anything the program watches its buffers with sees one:
        // the output's own first placement is the late one.
        GstPad* pad = g_lagNextOutput.exchange(false)
                          ? gst_element_get_static_pad(GST_ELEMENT(object), "sink")
                          : nullptr;
        if (pad) {
            gst_pad_add_probe(
                pad, GST_PAD_PROBE_TYPE_BUFFER,
                [](GstPad* pad, GstPadProbeInfo* info, gpointer) {
                    GstElement* sink = gst_pad_get_parent_element(pad);
                    if (!sink) return GST_PAD_PROBE_OK;
                    const auto unref = qScopeGuard([sink] { gst_object_unref(sink); });
                    if (GST_STATE_TARGET(sink) != GST_STATE_PLAYING) return GST_PAD_PROBE_OK;
                    placeSoundElsewhere(sink, info, 9 * GST_SECOND / 5);
                    return GST_PAD_PROBE_REMOVE;
                },
                nullptr, nullptr);
            gst_object_unref(pad);
        }
    }
    return TRUE;
}

inline void followSoundOutputs()
{
    static const bool hooked = (hookElementsAdded(onElementAdded), true);
    Q_UNUSED(hooked);
}

// The next sound output made places its sound 1.8 s late from its first start
// on (as one that reads its server's clock that far off as it starts does):
// the lesson's sound lags its picture by less than the 2 s after which the
// player takes its sound for stopped.
inline void lagNextSoundOutput()
{
    followSoundOutputs();
    g_lagNextOutput = true;
}

// The last sound output made, placing what it is given, once it has
// started again, as if its server's clock had been read 3 s late as it did:
// 3 s early, behind what the server has played, so that it drops those
// seconds as late (as Debian 12's PulseAudio client now and then makes it do
// after a pause). False when there is none.
inline bool misplaceSoundOnItsStart()
{
    GstElement* output = nullptr;
    {
        std::lock_guard lock(g_outputMutex);
        if (g_lastOutput) output = GST_ELEMENT(gst_object_ref(g_lastOutput));
    }
    if (!output) return false;
    GstPad* pad = gst_element_get_static_pad(output, "sink");
    gst_object_unref(output);
    if (!pad) return false;
    // The first buffer it plays places its sound on its own reading of the
    // clock; the wrong one is taken for the next.
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad* pad, GstPadProbeInfo* info, gpointer played) {
            GstElement* sink = gst_pad_get_parent_element(pad);
            if (!sink) return GST_PAD_PROBE_OK;
            const auto unref = qScopeGuard([sink] { gst_object_unref(sink); });
            if (GST_STATE_TARGET(sink) != GST_STATE_PLAYING || ++*static_cast<int*>(played) < 2)
                return GST_PAD_PROBE_OK;
            placeSoundElsewhere(sink, info, -3 * GST_SECOND);
            return GST_PAD_PROBE_REMOVE;
        },
        new int(0), [](gpointer played) { delete static_cast<int*>(played); });
    gst_object_unref(pad);
    return true;
}

}  // namespace
