#pragma once

#include <gst/gst.h>
#include <signal.h>
#include <QCheckBox>
#include <QLineEdit>
#include <QSemaphore>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QThread>
#include <QVideoSink>
#include <QtEndian>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include "AppFixture.h"
#include "FaultFs.h"
#include "HtmlViewTester.h"
#include "PlantedFile.h"
#include "PrivateSound.h"
#include "ProgressNotKept.h"
#include "SlowDisk.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "TestRows.h"
#include "ToneLesson.h"
#include "app/CErrorDlg.h"
#include "app/CExamDlg.h"
#include "app/CExerDlg.h"
#include "app/CHtmlDlg.h"
#include "app/CQuillonApp.h"
#include "app/CQuillonDlg.h"
#include "data/CKM.h"
#include "data/CProgressDb.h"
#include "data/CVideo.h"
#include "data/Globals.h"
#include "demodata/CCourseWriter.h"
#include "demodata/CDemoStyle.h"
#include "demodata/CLessonVideo.h"
#include "engine/CButtonST.h"
#include "engine/CStaticTrans.h"
#include "platform/base/Clock.h"
#include "platform/base/Gbk.h"
#include "platform/base/IdleClock.h"
#include "platform/base/MsgBox.h"
#include "platform/base/Spin.h"
#include "platform/base/TextFile.h"
#include "platform/media/MediaGraph.h"
#include "platform/media/VideoPane.h"
#include "platform/ui/TrackBar.h"
#include "platform/ui/WindowMessages.h"
#include "platform/web/HtmlView.h"
#include "video/CVideoDlg.h"
#include "video/CVideoPlayDlg.h"
#include "video/CViewingRecord.h"

// What the lesson player's tests share: a main window made as the program
// makes it on short demo-style lessons and a sound file, the program's sound
// recorded by a server of the test's own (what was heard), tone lessons,
// the media's outputs and pictures followed or held, the session's trace,
// and the entry of their test files.

namespace {

constexpr qint64 kSecond = 10000000;

inline QString courseText()
{
    return QStringLiteral(
        "<type:km><id:1><name:演示文稿><version:1>\r\n"
        "<type:zj><kmid:1><zjid:1><name:基本操作>\r\n"
        "<type:zj><kmid:1><zjid:2><name:声音>\r\n"
        "<type:video><kmid:1><zjid:1><filename:v.1-1.avi><length:75><jifen:1><desc:第一课>\r\n"
        "<type:video><kmid:1><zjid:1><filename:v.1-2.avi><length:75><jifen:1><desc:第二课>\r\n"
        "<type:video><kmid:1><zjid:2><filename:v.2-1's.wav><length:75><jifen:1>"
        "<desc:有声的一课>\r\n");
}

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
    static const bool hooked = [] {
        gst_init(nullptr, nullptr);
        g_signal_add_emission_hook(g_signal_lookup("element-added", GST_TYPE_BIN), 0,
                                   onElementAdded, nullptr, nullptr);
        return true;
    }();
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

inline QStyleOptionSlider sliderOption(TrackBar* bar)
{
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    return opt;
}

inline QPoint handleCenter(TrackBar* bar)
{
    QStyleOptionSlider opt = sliderOption(bar);
    opt.subControls = QStyle::SC_All;
    return bar->style()
        ->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, bar)
        .center();
}

// Presses the thumb, moves it to to in four steps and lets it go; before
// gives the moment the thumb is there and still held (nothing when empty).
inline void dragThumbFromTo(TrackBar* bar, QPoint to, const std::function<void()>& before = {})
{
    const QPoint from = handleCenter(bar);
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step) {
        const QPointF at(from + (to - from) * step / 4);
        QMouseEvent move(QEvent::MouseMove, at, bar->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
    }
    if (before) before();
    QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
}

inline void dragThumb(TrackBar* bar, int dx)
{
    dragThumbFromTo(bar, handleCenter(bar) + QPoint(dx, 0));
}

// Drags the thumb to a percentage of its range.
inline void dragThumbTo(TrackBar* bar, int percent, const std::function<void()>& before = {})
{
    const QStyleOptionSlider opt = sliderOption(bar);
    const QRect groove =
        bar->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, bar);
    const QRect handle =
        bar->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, bar);
    const int span = groove.width() - handle.width();
    const int x = groove.x() + handle.width() / 2 +
                  QStyle::sliderPositionFromValue(
                      bar->minimum(), bar->maximum(),
                      bar->minimum() + (bar->maximum() - bar->minimum()) * percent / 100, span);
    dragThumbFromTo(bar, QPoint(x, handleCenter(bar).y()), before);
}

// The program's own sound server, started before the program opens sound
// (none when it could not be started: why).
inline PrivateSound* g_sound = nullptr;
inline QString g_soundError;
// The tone lesson the rows about sound play (20 s, with a picture).
inline QByteArray g_toneLesson;
constexpr int kToneSeconds = 12;

// Which second of a tone lesson of that length each tenth of a second
// recorded since the mark is.
inline QList<int> heardSince(qint64 mark, int seconds)
{
    return ToneLesson::Heard(g_sound->Since(mark), PrivateSound::kRate, seconds);
}

// The same of what was recorded from the mark up to the mark `to`.
inline QList<int> heardBetween(qint64 mark, qint64 to, int seconds)
{
    return ToneLesson::Heard(g_sound->Since(mark).mid(0, (to - mark) / 2), PrivateSound::kRate,
                             seconds);
}

// Of what was heard, only the seconds (no silence, nothing unclear).
inline QList<int> secondsOf(const QList<int>& heard)
{
    QList<int> seconds;
    for (const int s : heard)
        if (s >= 0) seconds << s;
    return seconds;
}

// What was heard, as a row's failure tells it: each second (or silence, -1,
// or what was unclear, -2) with how many tenths of a second it lasted.
inline QString heardText(const QList<int>& heard)
{
    QStringList shown;
    for (qsizetype at = 0, run = 1; at < heard.size(); at += run) {
        run = 1;
        while (at + run < heard.size() && heard[at + run] == heard[at]) ++run;
        shown << (run > 1 ? QStringLiteral("%1x%2").arg(heard[at]).arg(run)
                          : QString::number(heard[at]));
    }
    return shown.join(u' ');
}

// Of what was heard since a break began, what came once the sound had gone
// (after the first silence): what the server still played as it went is not
// what the lesson goes on with.
inline QList<int> heardOnceGone(const QList<int>& heard)
{
    const qsizetype gone = heard.indexOf(ToneLesson::kSilence);
    return secondsOf(gone < 0 ? heard : heard.mid(gone));
}

// The tone lesson in each kind of file with sound the player takes, its
// sound and picture coded as such lessons are.
inline QList<std::pair<const char*, QByteArray>> soundLessons()
{
    return {
        {"AVI (Motion-JPEG, PCM)", ToneLesson::Avi(kToneSeconds)},
        {"MP4 (H.264, AAC)", ToneLesson::Mp4(kToneSeconds)},
        {"Matroska (H.264, Vorbis)", ToneLesson::MkvH264(kToneSeconds)},
        {"WAV", ToneLesson::Wav(kToneSeconds)},
    };
}

// Waits until what was recorded since the mark ends in a second and a half
// of silence: the pause (or the hold) is heard, longer than the sound output
// of a busy machine runs dry now and then (under a second at a load of 100).
inline bool waitSilence(qint64 mark, int seconds)
{
    return TestGuard::Until([&] {
        const QList<int> heard = heardSince(mark, seconds);
        return heard.size() >= 15 && std::all_of(heard.end() - 15, heard.end(),
                                                 [](int s) { return s == ToneLesson::kSilence; });
    });
}

// A look at the player's present graph's own threads, as its watches look:
// idle time counts only while none of them runs (a graph whose thread has not
// run yet, or no graph, counts as busy).
inline void lookAtGraph(IdleClock& idle, const MediaGraph* graph)
{
    const QList<qint64> threads = graph ? graph->Threads() : QList<qint64>();
    idle.Look(threads.isEmpty() || IdleClock::Busy(threads));
}

// Where the session's trace stood as the present test row started.
inline qint64 g_traceStart = 0;

inline qint64 traceSize()
{
    return QFileInfo(Globals::LogPath()).size();
}

// How often the session's trace (GBK) holds the text, in what the present test
// row wrote: a failure of an earlier row is not this one's.
inline int tracedTimes(const QString& text)
{
    QFile log(Globals::LogPath());
    if (!log.open(QIODevice::ReadOnly) || !log.seek(g_traceStart)) return 0;
    return int(log.readAll().count(Gbk::encode(text)));
}

// The last lines the present test row traced, to tell why it failed.
inline QString traceTail()
{
    QFile log(Globals::LogPath());
    if (!log.open(QIODevice::ReadOnly) || !log.seek(g_traceStart)) return {};
    const QStringList lines = Gbk::decode(log.readAll()).split(u'\n');
    return lines.mid(qMax(0, lines.size() - 6)).join(u'\n');
}

// The present test row's part of the session's trace holds the text.
inline bool traced(const QString& text)
{
    return tracedTimes(text) > 0;
}

// What the trace says of a medium built once more after a failure.
const QString kRebuilt = QStringLiteral("is played on a new player");
// What it says of a build that has not loaded in time.
const QString kNeverAnswered = QStringLiteral("the medium did not load in time");
// What it says of a lesson that waits for its sound server, and of one that
// goes on once it answers.
const QString kWaits = QStringLiteral("waits for its sound server");
const QString kServerBack = QStringLiteral("goes on: its sound server answers");
// What the time label says meanwhile.
const QString kSoundAway = QStringLiteral("声音暂不可用，稍候继续");

// What Qt says when the thread of the picture is the interface thread and that
// thread is held up as the picture starts.
const QRegularExpression kPictureInTheInterfaceThread(
    QStringLiteral("Failed to start video surface due to main thread blocked"));

// What a GStreamer pipeline (as gst-launch-1.0 takes it, without its sink)
// writes into a file. Empty when it cannot be run.
inline QByteArray gstWritten(const QString& pipeline)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    QProcess gst;
    gst.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    gst.start(
        QStringLiteral("gst-launch-1.0"),
        QProcess::splitCommand(QStringLiteral("-q %1 ! filesink location=%2").arg(pipeline, out)));
    if (!gst.waitForFinished(60000) || gst.exitStatus() != QProcess::NormalExit ||
        gst.exitCode() != 0)
        return {};
    QFile file(out);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Tenths of a second of sound as a streaming encoder writes it (a GStreamer
// encoder and muxer), with no header that tells the length: the length is
// learnt while it plays. Empty when the encoder cannot be run.
inline QByteArray encodedSound(const QString& encoder, int tenths,
                               const QString& wave = QStringLiteral("sine"))
{
    return gstWritten(QStringLiteral("audiotestsrc wave=%1 num-buffers=%2 samplesperbuffer=4410 ! "
                                     "audio/x-raw,rate=44100,channels=1 ! audioconvert ! %3")
                          .arg(wave)
                          .arg(tenths)
                          .arg(encoder));
}

// 4.7 s of tone so written.
inline QByteArray encodedTone(const QString& encoder)
{
    return encodedSound(encoder, 47);
}

// A lesson with a tiny Motion-JPEG picture (64 by 48, 8 frames a second).
inline QByteArray tinyLesson(int seconds)
{
    return gstWritten(QStringLiteral("videotestsrc num-buffers=%1 ! "
                                     "video/x-raw,width=64,height=48,framerate=8/1 ! jpegenc ! "
                                     "avimux")
                          .arg(seconds * 8));
}

// An MP4 lesson (its index written after its pictures, as a muxer that
// streams writes it) cut in half: the index is gone.
inline QByteArray halfAnMp4()
{
    const QByteArray mp4 =
        gstWritten(QStringLiteral("videotestsrc num-buffers=40 ! "
                                  "video/x-raw,width=160,height=120,framerate=8/1 ! avenc_mpeg4 ! "
                                  "mp4mux"));
    return mp4.left(mp4.size() / 2);
}

// 20 s of variable-rate MP3 with no header of its length, 5 s of noise then
// silence: the media estimate its length from the noise at first, far short.
inline QByteArray vbrMp3WithALateLength()
{
    const QByteArray noise = encodedSound(QStringLiteral("lamemp3enc target=quality quality=0"), 50,
                                          QStringLiteral("white-noise"));
    const QByteArray silence = encodedSound(QStringLiteral("lamemp3enc target=quality quality=4"),
                                            150, QStringLiteral("silence"));
    if (noise.isEmpty() || silence.isEmpty() || noise.left(4096).contains("Xing") ||
        noise.left(4096).contains("Info"))
        return {};
    return noise + silence;
}

// An MP3 with no Xing or Info frame: its first frame is sound.
inline QByteArray mp3WithoutLengthHeader(bool vbr)
{
    const QByteArray bytes =
        encodedTone(vbr ? QStringLiteral("lamemp3enc target=quality quality=4")
                        : QStringLiteral("lamemp3enc target=bitrate bitrate=64 cbr=true"));
    if (bytes.left(4096).contains("Xing") || bytes.left(4096).contains("Info")) return {};
    return bytes;
}

// The texts of the message boxes shown, in order.
inline QStringList shownMessages()
{
    QStringList shown;
    for (const MsgBox::Message& m : MsgBox::recorded()) shown << m.text;
    return shown;
}

inline void clickButton(CButtonST* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

inline qint64 g_now = 0;

// The sink that the medium of a graph hands its pictures to.
inline QVideoSink* pictureSink(MediaGraph* graph)
{
    return graph ? graph->VideoWindow()->Followed() : nullptr;
}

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

// A lesson as the demo generator writes it, cut to its first bytes.
inline QByteArray demoLesson(qsizetype bytes = -1)
{
    // With the generator's font, so its pictures weigh what they weigh there.
    if (!CDemoStyle::Init()) qFatal("the demo font cannot be loaded");
    const CCourseWriter::Video& lesson = CCourseWriter::Videos().first();
    const QByteArray video = CLessonVideo::Make(lesson.desc, lesson.length);
    return bytes < 0 ? video : video.left(bytes);
}

// Where the chunk of each picture of a lesson of the generator's kind starts.
inline QList<qsizetype> pictureChunks(const QByteArray& video)
{
    QList<qsizetype> chunks;
    const qsizetype index = video.indexOf("idx1");
    qsizetype at = video.indexOf("00dc", video.indexOf("movi"));
    while (at >= 0 && at < index) {
        chunks << at;
        const quint32 size = qFromLittleEndian<quint32>(video.constData() + at + 4);
        at += 8 + size + size % 2;
    }
    return chunks;
}

// A lesson of the generator's kind whose pictures after the first are blanked
// (each chunk keeps its size, so the header and index still claim the whole
// length): it loads with its length and ends at once, having played nothing.
inline QByteArray firstPictureOnly(int seconds)
{
    if (!CDemoStyle::Init()) qFatal("the demo font cannot be loaded");
    QByteArray video = CLessonVideo::Make(QStringLiteral("第二课"), seconds);
    for (const qsizetype at : pictureChunks(video).mid(1))
        std::fill_n(video.begin() + at + 8, qFromLittleEndian<quint32>(video.constData() + at + 4),
                    '\0');
    return video;
}

}  // namespace

// The lesson player in a main window made as the program makes it, on short
// demo-style videos and a sound file in the video folder: one for a whole
// test class, whose initTestCase, init and cleanupTestCase call startCase,
// startRow and endCase.
class VideoPlayerFixture : public QObject {
protected:
    void startCase();
    void startRow();
    void endCase();

    CVideoDlg* page() const { return m_main->m_pVideoDlg; }
    CVideoPlayDlg* player() const { return m_main->m_pVideoPlayDlg; }
    QList<CVideo*> videos() const { return m_main->m_pKM->m_arrVideo; }
    // Starts the list of a chapter at a section and waits until its media
    // has loaded.
    bool start(int chapter, int section);
    bool waitLoaded();
    // Starts a run of chapter 1 at section 2 from the list, the player as it
    // is before a run's first section (its volume slider at 0).
    bool startRunAtSection2();
    // Waits until the section's open stretch has played (a second or more).
    bool waitPlayed(int section);
    // Waits until the present build has carried out every order given to it
    // so far (it takes them in turn, in its own thread), and what it said
    // meanwhile has reached the player.
    bool ordersCarriedOut();
    qint64 position() const;
    QStringList videoRows() const;
    // The seconds the tb_op_video rows of a lesson tell: its time used
    // agrees with them.
    int rowSeconds(const CVideo* pVideo) const;
    // Section 2's file (v.1-2.avi) holds content until the returned guard
    // goes.
    [[nodiscard]] QScopeGuard<std::function<void()>> putLesson(const QByteArray& content);
    // Section 2's record as an earlier sitting left it (position 2, status -1).
    CVideo* sittingLeft();
    // What stands in section 2's place on a road of the box tables: nothing
    // ("missing") or a folder ("folder"); else its lesson. Put back when the
    // returned guard goes.
    [[nodiscard]] QScopeGuard<std::function<void()>> placeSection2(const QString& road);
    // The lessons' progress cannot be kept until the returned guard goes: the
    // database refuses it, and a folder stands where its text file would be
    // written. The learner is told at the next save.
    [[nodiscard]] QScopeGuard<std::function<void()>> failVideoSaves();
    // Waits for the one message of a section that cannot be played, and finds
    // the player stopped with the medium let go.
    void expectPlayFailure();
    // Section 2's lesson of that length, whose end's message (the only one)
    // was shown with the time label as label: heard after its break (what
    // was recorded from there on) from the second from (within one) on, in
    // order, to its end; the end told, and booked as reached.
    void expectHeardToItsEnd(const QList<int>& after, int from, int length, const QString& label,
                             const QByteArray& why);
    // The messages shown from now on are recorded (each answered OK), and
    // label takes the time label as each found it, until the guard goes.
    [[nodiscard]] QScopeGuard<std::function<void()>> recordMessagesWithTheLabel(QString* label);
    // Section 2 holds the lesson: played to its end once, on one player, its
    // pictures in order to its end, each second of its sound heard once in
    // order (sounded), and booked as listened to the end.
    void expectPlayedThroughOnce(const QByteArray& lesson, const QList<int>& sounded);

    AppFixture* m_fixture = nullptr;
    CQuillonDlg* m_main = nullptr;
};

inline bool VideoPlayerFixture::waitLoaded()
{
    // The opening's first tick has ended the new stretch once.
    const bool loaded = TestGuard::Until([this] {
        const CVideo* v = player()->m_pCurVideo;
        return player()->m_pGraph && player()->m_pGraph->GetDuration(nullptr) && v &&
               v->m_tStart > 0 && v->m_tEnd > 0;
    });
    // The timer of the section left may have ticked on the new graph before
    // its message that the media has loaded was taken.
    QCoreApplication::sendPostedEvents();
    return loaded;
}

inline bool VideoPlayerFixture::startRunAtSection2()
{
    player()->m_sliderVolume->SetPos(0);
    page()->BuildVideoListPage(0);
    page()->m_strSeq = QStringLiteral("2");
    return page()->StartPlaylist() == 0;
}

inline bool VideoPlayerFixture::waitPlayed(int section)
{
    return TestGuard::Until([this, section] { return CViewingRecord::Played(videos()[section]); });
}

inline bool VideoPlayerFixture::start(int chapter, int section)
{
    page()->BuildVideoListPage(chapter);
    page()->m_strSeq = QString::number(section);
    if (page()->StartPlaylist() != 0) return false;
    return waitLoaded();
}

inline qint64 VideoPlayerFixture::position() const
{
    qint64 p = -1;
    if (player()->m_pGraph) player()->m_pGraph->GetCurrentPosition(&p);
    return p;
}

inline QStringList VideoPlayerFixture::videoRows() const
{
    return m_fixture->rows(
        "select f_userid,f_sessionid,f_opid,f_kmid,f_zjid,f_zsdid,f_filename,f_startpos,"
        "f_endpos,f_start,f_end,f_jifen,f_result,f_desc from tb_op_video order by rowid");
}

inline int VideoPlayerFixture::rowSeconds(const CVideo* pVideo) const
{
    const auto at = [](const QString& text) {
        return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    };
    int seconds = 0;
    for (const QString& row : videoRows()) {
        const QStringList cells = row.split(u'|');
        if (cells[6] == pVideo->m_strFileName) seconds += int(at(cells[9]).secsTo(at(cells[10])));
    }
    return seconds;
}

inline QScopeGuard<std::function<void()>> VideoPlayerFixture::putLesson(const QByteArray& content)
{
    const QByteArray kept = m_fixture->read("dat/video/v.1-2.avi");
    m_fixture->put("dat/video/v.1-2.avi", content);
    return qScopeGuard(
        std::function<void()>([this, kept] { m_fixture->put("dat/video/v.1-2.avi", kept); }));
}

inline CVideo* VideoPlayerFixture::sittingLeft()
{
    CVideo* v = videos()[1];
    v->m_nPos = 2;
    v->m_nStatus = -1;
    return v;
}

inline QScopeGuard<std::function<void()>> VideoPlayerFixture::placeSection2(const QString& road)
{
    const QString file = m_fixture->file("dat/video/v.1-2.avi");
    const QString moved = m_fixture->file("moved.avi");
    if (road == "missing") QFile::rename(file, moved);
    if (road == "folder") {
        QFile::rename(file, moved);
        PlantedFile::Make(PlantedFile::Folder, file);
    }
    return qScopeGuard(std::function<void()>([file, moved] {
        if (!QFileInfo::exists(moved)) return;
        QDir(file).removeRecursively();
        QFile::rename(moved, file);
    }));
}

inline QScopeGuard<std::function<void()>> VideoPlayerFixture::failVideoSaves()
{
    return progressNotKept(QStringLiteral("tb_st_video"), m_fixture->file("pf_blue/.video.st"));
}

inline bool VideoPlayerFixture::ordersCarriedOut()
{
    auto done = std::make_shared<std::atomic_bool>(false);
    if (QVideoSink* sink = pictureSink(player()->m_pGraph))
        QMetaObject::invokeMethod(
            sink, [done] { *done = true; }, Qt::QueuedConnection);
    else
        *done = true;
    const bool carried = TestGuard::Until([done] { return done->load(); });
    QCoreApplication::sendPostedEvents();
    return carried;
}

inline void VideoPlayerFixture::expectPlayFailure()
{
    GUARDED_VERIFY(!MsgBox::recorded().isEmpty());
    QVERIFY(ordersCarriedOut());
    QCOMPARE(MsgBox::recorded().size(), 1);
    QCOMPARE(MsgBox::recorded()[0].text, "播放失败，请与技术支持人员联系");
    // The trace says why.
    QVERIFY(traced("v.1-2.avi cannot be played"));
    QVERIFY(!player()->m_pGraph);
    QCOMPARE(player()->m_nGraphState, 0);
    QVERIFY(!player()->m_bPlaying);
    QVERIFY(!player()->IsTimerRunning(IDT_PLAY_POSITION));
}

inline QScopeGuard<std::function<void()>> VideoPlayerFixture::recordMessagesWithTheLabel(
    QString* label)
{
    MsgBox::setPresenter([this, label](const MsgBox::Message& m) {
        MsgBox::recorded().append(m);
        *label = player()->m_staticPlayTime->text();
        return int(MsgBox::IdOk);
    });
    return qScopeGuard(std::function<void()>([] { MsgBox::setPresenter({}); }));
}

inline void VideoPlayerFixture::expectHeardToItsEnd(const QList<int>& after, int from, int length,
                                                    const QString& label, const QByteArray& why)
{
    QVERIFY2(shownMessages() == QStringList{"文件v.1-2.avi播放完毕！"},
             qPrintable(shownMessages().join(u'\n') + u'\n' + traceTail()));
    QVERIFY2(!after.isEmpty(), why.constData());
    QVERIFY2(qAbs(after.first() - from) <= 1, why.constData());
    QVERIFY2(std::is_sorted(after.begin(), after.end()), why.constData());
    QVERIFY2(after.last() >= length - 2, why.constData());
    const QString lengthText = QString::asprintf("%02d:%02d", length / 60, length % 60);
    QCOMPARE(label, "正在播放 " + lengthText + "/" + lengthText);
    const CVideo* v = videos()[1];
    QCOMPARE(v->m_nPos, length);
    QCOMPARE(v->m_nStatus, 1);
    const QStringList rows = videoRows();
    QVERIFY(!rows.isEmpty());
    const QStringList row = rows.last().split(u'|');
    QCOMPARE(row.mid(6, 3), (QStringList{"v.1-2.avi", "0", QString::number(length)}));
    QCOMPARE(row[12], "1");
}

inline void VideoPlayerFixture::startCase()
{
    m_fixture = new AppFixture;
    m_fixture->put("dat/tmdb/0000.dat", Gbk::encode(courseText()));
    m_fixture->put("dat/video/v.1-1.avi", CLessonVideo::Make(QStringLiteral("第一课"), 4));
    m_fixture->put("dat/video/v.1-2.avi", CLessonVideo::Make(QStringLiteral("第二课"), 4));
    // A section with sound, which must play although the machine has no sound
    // device, long enough to seek in before it ends on a loaded machine.
    m_fixture->put("dat/video/v.2-1's.wav", ToneLesson::Wav(12));
    g_toneLesson = ToneLesson::Avi(kToneSeconds);
    Globals::m_strAppDir = m_fixture->path();
    CQuillonApp::Current()->m_strSessionID = QStringLiteral("qvm20260101-080000");
    Globals::StartLog(QString());  // the run's trace, which names the refusals
    Globals::OpenConnection();
    QVERIFY(Globals::m_pConnection);
    m_main = new CQuillonDlg;
    QVERIFY(m_main->Create(nullptr));
    m_main->show();
    QVERIFY(TestGuard::WindowExposed(m_main));
    QVERIFY(m_main->m_pKM);
    QCOMPARE(videos().size(), 3);
}

inline void VideoPlayerFixture::startRow()
{
    g_traceStart = traceSize();
    if (!m_main) return;
    Clock::setNowForTest({});
    player()->Stop();
    player()->m_bContinue = 0;
    player()->UpdateData(false);
    m_main->OnButtonVideo();
    for (CVideo* v : videos()) {
        v->m_tStart = v->m_tEnd = 0;
        v->m_nTimeUsed = 0;
        v->m_nStatus = 0;
        v->m_nPos = 0;
        v->m_bChanged = 0;
    }
    Globals::ExecuteSQL(QStringLiteral("delete from tb_op_video"));
    Globals::ExecuteSQL(QStringLiteral("delete from tb_st_video"));
    MsgBox::clear();
}

inline void VideoPlayerFixture::endCase()
{
    Clock::setNowForTest({});
    delete m_main;
    Globals::CloseConnection();
    delete m_fixture;
}

inline void VideoPlayerFixture::expectPlayedThroughOnce(const QByteArray& lesson,
                                                        const QList<int>& sounded)
{
    QVERIFY2(g_sound, qPrintable(g_soundError));
    QVERIFY2(lesson.size() > 1000, "gst-launch-1.0 did not make the lesson");
    const auto restore = putLesson(lesson);
    CVideo* v = sittingLeft();
    const int rebuilt = tracedTimes(kRebuilt);
    const int waits = tracedTimes(kWaits);
    // The times of the pictures handed to the panel (microseconds), from
    // every player.
    auto times = std::make_shared<QList<qint64>>();
    auto lock = std::make_shared<QMutex>();
    QPointer<QVideoSink> followed;
    const auto follow = [&] {
        QVideoSink* sink = pictureSink(player()->m_pGraph);
        if (!sink || sink == followed) return;
        followed = sink;
        connect(
            sink, &QVideoSink::videoFrameChanged, this,
            [times, lock](const QVideoFrame& frame) {
                const QMutexLocker locked(lock.get());
                if (frame.isValid() && frame.startTime() >= 0) times->append(frame.startTime());
            },
            Qt::DirectConnection);
    };
    const qint64 mark = g_sound->Mark();
    QVERIFY(startRunAtSection2());
    QVERIFY(TestGuard::Until([&] {
        follow();
        return !MsgBox::recorded().isEmpty();
    }));
    QCOMPARE(shownMessages(), QStringList{"文件v.1-2.avi播放完毕！"});
    const QMutexLocker locked(lock.get());
    QStringList shown;
    for (const qint64 t : std::as_const(*times)) shown << QString::number(t / 1000);
    const QList<int> heard = heardSince(mark, kToneSeconds);
    const QByteArray why =
        (shown.join(u' ') + u'\n' + heardText(heard) + u'\n' + traceTail()).toUtf8();
    QVERIFY2(tracedTimes(kRebuilt) == rebuilt && tracedTimes(kWaits) == waits, why.constData());
    QVERIFY2(std::is_sorted(times->begin(), times->end()), why.constData());
    QVERIFY2(!times->isEmpty() && times->last() >= (kToneSeconds - 1) * 1000000LL, why.constData());
    // Each second of its sound heard once, in order.
    QList<int> tones;
    for (const int s : secondsOf(heard))
        if (tones.isEmpty() || tones.last() != s) tones << s;
    QVERIFY2(tones == sounded, why.constData());
    QCOMPARE(v->m_nPos, kToneSeconds);
    QCOMPARE(v->m_nStatus, 1);
}

// The entry of a test file of the lesson player: its process as the program's,
// its sound recorded by a server of its own.
template <class Test>
int runVideoPlayerTest(int argc, char** argv)
{
    FaultFs::Prepare();
    // The program's sound goes to a server of the test's own, recorded.
    PrivateSound sound;
    if (sound.Start(&g_soundError)) g_sound = &sound;
    AppFixture::UseScreen(1280, 1024);
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    Test test;
    return QTest::qExec(&test, argc, argv);
}
