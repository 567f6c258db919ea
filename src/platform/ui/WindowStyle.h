#pragma once

#include <QtGlobal>

// Style bits that builders pass when they create a window or a control
// (0x54000000 is a visible child that clips its siblings). The low bits are
// the control's own type: ButtonType for buttons, and the bits below for the
// other controls.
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

namespace EditStyle {
inline constexpr quint32 MultiLine = 0x0004;
inline constexpr quint32 Password = 0x0020;
inline constexpr quint32 AutoHScroll = 0x0080;
inline constexpr quint32 ReadOnly = 0x0800;
}  // namespace EditStyle

namespace ComboStyle {
inline constexpr quint32 Simple = 1;
inline constexpr quint32 DropDown = 2;
inline constexpr quint32 DropDownList = 3;
inline constexpr quint32 TypeMask = 3;
}  // namespace ComboStyle

namespace ScrollBarStyle {
inline constexpr quint32 Horizontal = 0;
inline constexpr quint32 Vertical = 1;
inline constexpr quint32 LeftAlign = 2;  // top-aligned for a horizontal bar
}  // namespace ScrollBarStyle

namespace ListBoxStyle {
inline constexpr quint32 Notify = 0x0001;  // report selection changes
}  // namespace ListBoxStyle

namespace TrackbarStyle {
inline constexpr quint32 Vertical = 0x0002;
}  // namespace TrackbarStyle

namespace UpDownStyle {
inline constexpr quint32 Wrap = 0x0001;
inline constexpr quint32 Horizontal = 0x0040;
}  // namespace UpDownStyle

namespace ProgressStyle {
inline constexpr quint32 Vertical = 0x0004;
}  // namespace ProgressStyle
