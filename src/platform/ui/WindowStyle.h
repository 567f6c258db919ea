#pragma once

#include <QtGlobal>

// Style bits that builders pass when they create a window or a control
// (0x54000000 is a visible child that clips its siblings). The low bits are
// the control's own type: for buttons ButtonType below.
namespace WindowStyle {
inline constexpr quint32 Popup = 0x80000000;
inline constexpr quint32 Child = 0x40000000;
inline constexpr quint32 Visible = 0x10000000;
inline constexpr quint32 Disabled = 0x08000000;
inline constexpr quint32 ClipSiblings = 0x04000000;
inline constexpr quint32 Border = 0x00800000;
inline constexpr quint32 VScroll = 0x00200000;
inline constexpr quint32 TabStop = 0x00010000;
}  // namespace WindowStyle

namespace ButtonType {
inline constexpr quint32 PushButton = 0;
inline constexpr quint32 DefPushButton = 1;
inline constexpr quint32 CheckBox = 2;
inline constexpr quint32 AutoCheckBox = 3;
inline constexpr quint32 RadioButton = 4;
inline constexpr quint32 AutoRadioButton = 9;
inline constexpr quint32 OwnerDraw = 11;
}  // namespace ButtonType
