#pragma once

#include <QObject>
#include <QThread>
#include <QVideoSink>
#include <memory>

// A picture of the lesson held up in the thread that hands it over.

namespace {

// The picture's frames as a held-up frame counts them: the twelfth keeps the
// thread it comes in past the media's patience (a third of a second from when
// the media's thread starts waiting for it), so the medium fails after it has
// played. It is kept 3 s: the media's thread, which hands it over and then
// waits, may itself be kept from a processor between the two on a busy
// machine; a hold it outwaits fails nothing.
struct HeldFrame {
    int frames = 0;
    bool heldHere = false;  // the twelfth came in the thread that held it up
};

inline std::shared_ptr<HeldFrame> holdTwelfthFrame(QVideoSink* sink, QObject* context)
{
    auto held = std::make_shared<HeldFrame>();
    QThread* here = QThread::currentThread();
    QObject::connect(
        sink, &QVideoSink::videoFrameChanged, context,
        [held, here] {
            if (++held->frames != 12) return;
            held->heldHere = QThread::currentThread() == here;
            QThread::msleep(3000);
        },
        Qt::DirectConnection);
    return held;
}

}  // namespace
