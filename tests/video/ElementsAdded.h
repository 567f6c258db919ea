#pragma once

#include <gst/gst.h>

// Every element the media put in a bin from now on, seen as it is put there.

namespace {

// The hook runs in the thread that adds the element (values[1] is the
// element); once a hook, for the rest of the run.
inline void hookElementsAdded(GSignalEmissionHook hook)
{
    gst_init(nullptr, nullptr);
    g_signal_add_emission_hook(g_signal_lookup("element-added", GST_TYPE_BIN), 0, hook, nullptr,
                               nullptr);
}

}  // namespace
