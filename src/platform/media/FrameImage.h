#pragma once

#include <QImage>
#include <QVideoFrame>

// A video frame as an RGB32 picture (null when it cannot be read), converted
// on the processor for the layouts the media back end hands over (planar,
// semi-planar and packed YUV, RGB of every byte order, grey). The toolkit's
// own conversion renders every frame through a graphics context of its own,
// which on a machine with no graphics processor costs more than decoding the
// frame did; it is left to the layouts not named here.
QImage FrameImage(const QVideoFrame& frame);
