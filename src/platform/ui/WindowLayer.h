#pragma once

// Process-wide set-up of the window layer.
class WindowLayer {
public:
    // Before the application object exists: one logical pixel is one device
    // pixel (the screenshots and every script coordinate are device pixels of
    // an 800 by 600 frame), whatever the environment asks.
    static void PrepareProcess();

    // After the application object exists: the application event filter that
    // records the input state and routes keys, the watch on the window
    // manager's Alt+F4 (AltF4Watch), and the font substitutions.
    // Calling it again does nothing.
    static void Install();
};
