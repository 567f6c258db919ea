#pragma once

// Numbers of the window messages the windows send one another. A message
// carries two integer parameters (see Window::PostMessage).
inline constexpr int WM_MENU_COMMAND = 273;  // command chosen in a button's popup menu, in wParam
inline constexpr int WM_UPDATE_FAILED = 1124;
inline constexpr int WM_UPDATE_CHECKED = 1125;
inline constexpr int WM_EXAM_GOTO_QUESTION = 2025;
inline constexpr int WM_QUESTION_FINISHED = 2026;
inline constexpr int WM_GRAPHNOTIFY = 34769;  // a media graph has events to take

// Codes of a scroll notification: what the learner did to a scroll bar.
namespace ScrollCode {
inline constexpr int LineUp = 0;  // also a line left
inline constexpr int LineDown = 1;
inline constexpr int PageUp = 2;
inline constexpr int PageDown = 3;
inline constexpr int ThumbPosition = 4;  // the thumb was let go at a position
inline constexpr int ThumbTrack = 5;     // the thumb is being dragged
inline constexpr int Top = 6;
inline constexpr int Bottom = 7;
inline constexpr int EndScroll = 8;  // follows every action once the learner lets go
}  // namespace ScrollCode

// Timer ids; each window has its own set (see Window::SetTimer).
inline constexpr int IDT_SPLASH = 1;
inline constexpr int IDT_BLINK = 100;
inline constexpr int IDT_STEP_TICK = 101;
inline constexpr int IDT_DEFERRED_CLICK = 102;
inline constexpr int IDT_LOGIN_COUNTDOWN = 1000;
inline constexpr int IDT_SLIDE_DEMO = 1125;
inline constexpr int IDT_PLAY_POSITION = 1234;
inline constexpr int IDT_EXAM_CLOCK = 32790;
