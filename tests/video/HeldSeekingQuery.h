#pragma once

#include <gst/gst.h>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>
#include "ElementsAdded.h"

// The media's question whether their medium can seek, held up in the thread
// that asks it.

namespace {

// The next such question (a player asks it right after it has said that its
// medium loaded) waits in the thread that asks it, and what that thread does
// next waits with it, until released or the hold goes.
class HeldSeekingQuery {
public:
    HeldSeekingQuery()
    {
        std::lock_guard lock(mutex());
        armed() = m_pState;
    }
    ~HeldSeekingQuery()
    {
        Release();
        std::lock_guard lock(mutex());
        if (armed() == m_pState) armed().reset();
    }
    HeldSeekingQuery(const HeldSeekingQuery&) = delete;
    HeldSeekingQuery& operator=(const HeldSeekingQuery&) = delete;

    bool IsHeld() const
    {
        std::lock_guard lock(mutex());
        return m_pState->bHeld;
    }
    void Release()
    {
        {
            std::lock_guard lock(mutex());
            m_pState->bReleased = true;
        }
        m_pState->released.notify_all();
    }

    // Sinks made from now on take the hold (a medium's build makes its own).
    static void FollowSinks()
    {
        static const bool hooked = (hookElementsAdded(onElementAdded), true);
        Q_UNUSED(hooked);
    }

private:
    // Kept by the thread held as long as it waits.
    struct State {
        std::condition_variable released;
        bool bHeld = false;
        bool bReleased = false;
    };

    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::shared_ptr<State>& armed()
    {
        static std::shared_ptr<State> state;
        return state;
    }

    static GstPadProbeReturn onQuery(GstPad*, GstPadProbeInfo* info, gpointer)
    {
        GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
        if (!query || GST_QUERY_TYPE(query) != GST_QUERY_SEEKING) return GST_PAD_PROBE_OK;
        std::unique_lock lock(mutex());
        // Once: the hold is let go as it is taken.
        const std::shared_ptr<State> state = std::exchange(armed(), nullptr);
        if (!state) return GST_PAD_PROBE_OK;
        state->bHeld = true;
        state->released.wait(lock, [&state] { return state->bReleased; });
        return GST_PAD_PROBE_OK;
    }

    static gboolean onElementAdded(GSignalInvocationHint*, guint count, const GValue* values,
                                   gpointer)
    {
        auto* object = count >= 2 ? G_OBJECT(g_value_get_object(&values[1])) : nullptr;
        if (!object || !GST_IS_ELEMENT(object) ||
            !GST_OBJECT_FLAG_IS_SET(object, GST_ELEMENT_FLAG_SINK))
            return TRUE;
        if (GstPad* pad = gst_element_get_static_pad(GST_ELEMENT(object), "sink")) {
            gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_QUERY_UPSTREAM, onQuery, nullptr, nullptr);
            gst_object_unref(pad);
        }
        return TRUE;
    }

    std::shared_ptr<State> m_pState = std::make_shared<State>();
};

}  // namespace
