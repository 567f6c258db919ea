#include <gst/gst.h>
#include <sys/stat.h>
#include <time.h>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <future>
#include <thread>

#include "ProcessThreads.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "ToneLesson.h"
#include "platform/media/MediaSource.h"

namespace {

// A pipeline that reads a medium's address into a sink that keeps what it is
// given.
class Reader {
public:
    explicit Reader(const QUrl& address)
    {
        m_pipeline = gst_pipeline_new(nullptr);
        GstElement* source = gst_element_make_from_uri(GST_URI_SRC, address.toEncoded().constData(),
                                                       nullptr, nullptr);
        GstElement* queue = gst_element_factory_make("queue", nullptr);
        GstElement* sink = gst_element_factory_make("fakesink", nullptr);
        if (!source || !queue || !sink) return;
        m_source = source;
        g_object_set(sink, "signal-handoffs", TRUE, "sync", FALSE, nullptr);
        g_signal_connect(sink, "handoff", G_CALLBACK(&Reader::Handoff), this);
        g_signal_connect(sink, "preroll-handoff", G_CALLBACK(&Reader::Preroll), this);
        gst_bin_add_many(GST_BIN(m_pipeline), source, queue, sink, nullptr);
        m_ok = gst_element_link_many(source, queue, sink, nullptr);
    }
    ~Reader()
    {
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
    }
    bool ok() const { return m_ok; }
    GstElement* pipeline() const { return m_pipeline; }
    GstElement* source() const { return m_source; }
    // Whether it has prerolled (within ms).
    bool Prerolled(int ms)
    {
        TestGuard::Waiting waiting("the reader prerolled");
        GstState state = GST_STATE_NULL;
        return gst_element_get_state(m_pipeline, &state, nullptr, GstClockTime(ms) * GST_MSECOND) ==
                   GST_STATE_CHANGE_SUCCESS &&
               state == GST_STATE_PAUSED;
    }
    // Plays it to its end; what was read, or empty on an error.
    QByteArray ReadToEnd()
    {
        gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
        GstBus* bus = gst_element_get_bus(m_pipeline);
        TestGuard::Waiting waiting("the reader's end");
        GstMessage* message =
            gst_bus_timed_pop_filtered(bus, GstClockTime(TestGuard::Left()) * GST_MSECOND,
                                       GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        const bool ended = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
        if (message) gst_message_unref(message);
        gst_object_unref(bus);
        return ended ? m_read : QByteArray();
    }
    // Buffers the sink has been given to preroll on.
    int prerolled() const { return m_nPrerolled; }

private:
    static void Handoff(GstElement*, GstBuffer* buffer, GstPad*, Reader* self)
    {
        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return;
        self->m_read.append(reinterpret_cast<const char*>(map.data), qsizetype(map.size));
        gst_buffer_unmap(buffer, &map);
    }
    static void Preroll(GstElement*, GstBuffer*, GstPad*, Reader* self) { ++self->m_nPrerolled; }

    GstElement* m_pipeline = nullptr;
    GstElement* m_source = nullptr;
    bool m_ok = false;
    // Written in the streaming thread, read once it has stopped.
    QByteArray m_read;
    std::atomic_int m_nPrerolled = 0;
};

QByteArray content(char fill, int size)
{
    QByteArray bytes(size, fill);
    for (int i = 0; i < size; i += 997) bytes[i] = char(i / 997);
    return bytes;
}

}  // namespace

// The source through which the media read a lesson's file: by the descriptor
// it was given, and nothing before it is opened.
class TestMediaSource : public QObject {
    Q_OBJECT
private slots:
    void init();
    void readsTheFileItWasGiven();
    void readsNothingUntilOpen();
    void takenDownWhileShut();
    void changedAsItIsRead_data();
    void changedAsItIsRead();
    void addressOfNoMedium();
    void pipelineWatched();
    void decodersWatched_data();
    void decodersWatched();
    void threadsKnownFromTheirStart();

private:
    QTemporaryDir m_dir;
    QString m_path;
};

void TestMediaSource::init()
{
    m_path = m_dir.filePath(QStringLiteral("lesson.avi"));
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.write(content('a', 300 * 1024)) == 300 * 1024);
}

void TestMediaSource::readsTheFileItWasGiven()
{
    // Another file put at its name once it was opened is not what is read.
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    MediaSource source(file.handle());
    QVERIFY2(source.ok(), qPrintable(source.error()));
    const QString other = m_dir.filePath(QStringLiteral("other"));
    QFile planted(other);
    QVERIFY(planted.open(QIODevice::WriteOnly) && planted.write(content('b', 1000)) == 1000);
    planted.close();
    QVERIFY(QFile::remove(m_path) && QFile::rename(other, m_path));
    file.close();
    Reader reader(source.Address());
    QVERIFY(reader.ok());
    source.Open();
    QCOMPARE(reader.ReadToEnd(), content('a', 300 * 1024));
}

void TestMediaSource::readsNothingUntilOpen()
{
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    MediaSource source(file.handle());
    Reader reader(source.Address());
    QVERIFY(reader.ok());
    gst_element_set_state(reader.pipeline(), GST_STATE_PAUSED);
    QVERIFY(!reader.Prerolled(500));
    QCOMPARE(reader.prerolled(), 0);
    source.Open();
    QVERIFY(reader.Prerolled(TestGuard::Left()));
    QCOMPARE(reader.prerolled(), 1);
}

void TestMediaSource::takenDownWhileShut()
{
    // A build let go before it was handed its medium goes all the same.
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    MediaSource source(file.handle());
    auto* reader = new Reader(source.Address());
    QVERIFY(reader->ok());
    gst_element_set_state(reader->pipeline(), GST_STATE_PAUSED);
    QVERIFY(!reader->Prerolled(200));
    std::packaged_task<void()> takeDown([reader] { delete reader; });
    std::future<void> gone = takeDown.get_future();
    std::thread(std::move(takeDown)).detach();
    GUARDED_VERIFY(gone.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
}

void TestMediaSource::changedAsItIsRead_data()
{
    // What is written over the file once its first piece has been read.
    QTest::addColumn<int>("size");
    QTest::newRow("as long") << 300 * 1024;
    QTest::newRow("shorter") << 1000;
}

void TestMediaSource::changedAsItIsRead()
{
    // A file written over in place (as a copy onto it does) while it is read
    // is read no further: the media are never given a mix of two files, which
    // a demuxer may take so badly that it aborts the program.
    QFETCH(int, size);
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    struct Over {
        QString path;
        int size;
        std::atomic<bool> done = false;
    };
    auto over = std::make_shared<Over>(m_path, size);
    MediaSource source(file.handle());
    Reader reader(source.Address());
    QVERIFY(reader.ok());
    GstPad* pad = gst_element_get_static_pad(reader.source(), "src");
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo*, gpointer data) {
            auto* over = static_cast<Over*>(data);
            if (over->done.exchange(true)) return GST_PAD_PROBE_OK;
            // Files are stamped by a clock that moves in ticks: written in
            // the tick it was written before, a file tells no change.
            struct stat st {};
            timespec now{};
            stat(QFile::encodeName(over->path).constData(), &st);
            do clock_gettime(CLOCK_REALTIME_COARSE, &now);
            while (std::pair(now.tv_sec, now.tv_nsec) <=
                   std::pair(st.st_mtim.tv_sec, st.st_mtim.tv_nsec));
            QFile written(over->path);
            if (written.open(QIODevice::WriteOnly | QIODevice::Truncate))
                written.write(content('b', over->size));
            return GST_PAD_PROBE_OK;
        },
        over.get(), nullptr);
    gst_object_unref(pad);
    source.Open();
    QCOMPARE(reader.ReadToEnd(), QByteArray());
    QVERIFY(over->done);
}

void TestMediaSource::addressOfNoMedium()
{
    // An address is good while its source lives, and names nothing after.
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QUrl address;
    {
        MediaSource source(file.handle());
        address = source.Address();
        GstElement* element = gst_element_make_from_uri(
            GST_URI_SRC, address.toEncoded().constData(), nullptr, nullptr);
        QVERIFY(element);
        gst_object_unref(element);
    }
    QVERIFY(
        !gst_element_make_from_uri(GST_URI_SRC, address.toEncoded().constData(), nullptr, nullptr));
}

// A sound output that plays nothing: kept out of the pipeline's changes of
// state.
GstElement* idleSoundOutput()
{
    GstElement* sink = gst_element_factory_make("pulsesink", nullptr);
    if (sink) gst_element_set_locked_state(sink, TRUE);
    return sink;
}

int slaveMethod(GstElement* sink)
{
    int method = -1;
    g_object_get(sink, "slave-method", &method, nullptr);
    return method;
}

void TestMediaSource::pipelineWatched()
{
    // The pipeline the source reads into is the medium's: the threads that
    // pass its data on count as its own, and every sound output in it, there
    // before the source started or added later inside a bin, keeps to the
    // pipeline's clock by its start alone (no skew by the sound server's
    // clock).
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    MediaSource source(file.handle());
    Reader reader(source.Address());
    QVERIFY(reader.ok());
    GstElement* before = idleSoundOutput();
    if (!before) QSKIP("no pulsesink (package gstreamer1.0-pulseaudio)");
    const int skew = slaveMethod(before);
    gst_bin_add(GST_BIN(reader.pipeline()), before);
    source.Open();
    gst_element_set_state(reader.pipeline(), GST_STATE_PAUSED);
    QVERIFY(reader.Prerolled(TestGuard::Left()));
    GstElement* bin = gst_bin_new(nullptr);
    GstElement* after = idleSoundOutput();
    gst_bin_add(GST_BIN(bin), after);
    gst_element_set_locked_state(bin, TRUE);
    gst_bin_add(GST_BIN(reader.pipeline()), bin);
    GEnumValue* none = g_enum_get_value_by_nick(
        G_ENUM_CLASS(g_type_class_peek(G_PARAM_SPEC_VALUE_TYPE(
            g_object_class_find_property(G_OBJECT_GET_CLASS(before), "slave-method")))),
        "none");
    QVERIFY(none);
    QVERIFY(skew != none->value);
    QCOMPARE(slaveMethod(before), none->value);
    QCOMPARE(slaveMethod(after), none->value);
    // The reader's thread and the queue's, which passed the first data on.
    QVERIFY2(source.Threads().size() >= 2, qPrintable(QString::number(source.Threads().size())));
}

// The name of a thread of this process (as the system shows it).
QString threadName(qint64 tid)
{
    QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
    return comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll().trimmed()) : QString();
}

void TestMediaSource::decodersWatched_data()
{
    QTest::addColumn<QByteArray>("lesson");
    QTest::newRow("AVI (Motion-JPEG, PCM)") << ToneLesson::Avi(3);
    QTest::newRow("Matroska (H.264, Vorbis)") << ToneLesson::MkvH264(3);
    QTest::newRow("MP4 (H.264, AAC)") << ToneLesson::Mp4(3);
}

void TestMediaSource::decodersWatched()
{
    // Every thread the medium's pipeline starts works on the medium, and is
    // among its threads: the watches on a lesson count as idle only time in
    // which none of them could run, and a decoder that decoded in helper
    // threads of its own, starved on a busy machine while the streaming
    // thread waited for them, would be taken for a stuck one.
    QFETCH(QByteArray, lesson);
    QVERIFY2(lesson.size() > 1000, "gst-launch-1.0 did not make the lesson");
    QFile file(m_dir.filePath(QStringLiteral("decoded")));
    QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
    QCOMPARE(file.write(lesson), lesson.size());
    QVERIFY(file.flush());
    const QList<qint64> before = ProcessThreads::Others();
    MediaSource source(file.handle());
    GstElement* pipeline = gst_pipeline_new(nullptr);
    const auto down = qScopeGuard([pipeline] {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    });
    GstElement* reader = gst_element_make_from_uri(
        GST_URI_SRC, source.Address().toEncoded().constData(), nullptr, nullptr);
    GstElement* decoder = gst_element_factory_make("decodebin", nullptr);
    QVERIFY(reader && decoder);
    gst_bin_add_many(GST_BIN(pipeline), reader, decoder, nullptr);
    QVERIFY(gst_element_link(reader, decoder));
    // Each stream decoded into a sink that takes it as fast as it comes.
    g_signal_connect(decoder, "pad-added", G_CALLBACK(+[](GstElement*, GstPad* pad, GstBin* bin) {
                         GstElement* sink = gst_element_factory_make("fakesink", nullptr);
                         g_object_set(sink, "sync", FALSE, nullptr);
                         gst_bin_add(bin, sink);
                         gst_element_sync_state_with_parent(sink);
                         GstPad* input = gst_element_get_static_pad(sink, "sink");
                         gst_pad_link(pad, input);
                         gst_object_unref(input);
                     }),
                     pipeline);
    source.Open();
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message = nullptr;
    {
        TestGuard::Waiting waiting("the medium decoded to its end");
        message = gst_bus_timed_pop_filtered(bus, GstClockTime(TestGuard::Left()) * GST_MSECOND,
                                             GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    }
    const bool ended = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message) gst_message_unref(message);
    gst_object_unref(bus);
    QVERIFY(ended);
    // Its threads live on until it is taken down. A spare thread of the
    // media's task pool, waiting for a task, has done nothing (it takes the
    // name of a task it runs).
    const QList<qint64> mediums = source.Threads();
    QStringList unwatched;
    for (const qint64 thread : ProcessThreads::Others()) {
        const QString name = threadName(thread);
        if (!before.contains(thread) && !mediums.contains(thread) && !name.startsWith(u"pool-"))
            unwatched << QStringLiteral("%1 (%2)").arg(thread).arg(name);
    }
    QVERIFY2(unwatched.isEmpty(), qPrintable(unwatched.join(u", ")));
}

void TestMediaSource::threadsKnownFromTheirStart()
{
    // A streaming thread of the medium's pipeline is the medium's from its
    // start, before it has passed anything on: on a busy machine a thread
    // just started (as the media add a demuxer's or a decoder's queue once
    // they know what the file holds) may wait long for a processor before it
    // does, and the watches would count that time as the medium standing idle.
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    MediaSource source(file.handle());
    Reader reader(source.Address());
    QVERIFY(reader.ok());
    gst_element_set_state(reader.pipeline(), GST_STATE_PAUSED);
    // The source has started: its thread waits to read.
    GUARDED_VERIFY(!source.Threads().isEmpty());
    // A queue added now (its own name: queue0, queue1...), its thread waiting
    // for data that does not come.
    GstElement* queue = gst_element_factory_make("queue", nullptr);
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    QVERIFY(queue && sink);
    gst_bin_add_many(GST_BIN(reader.pipeline()), queue, sink, nullptr);
    QVERIFY(gst_element_link(queue, sink));
    const QString name = QStringLiteral("%1:src").arg(QString::fromUtf8(GST_OBJECT_NAME(queue)));
    GstBus* bus = gst_element_get_bus(reader.pipeline());
    gst_element_sync_state_with_parent(sink);
    gst_element_sync_state_with_parent(queue);
    // Its thread says so as it enters its task.
    bool entered = false;
    while (!entered) {
        TestGuard::Waiting waiting("the queue's thread entered its task");
        GstMessage* message = gst_bus_timed_pop_filtered(
            bus, GstClockTime(TestGuard::Left()) * GST_MSECOND, GST_MESSAGE_STREAM_STATUS);
        if (!message) break;
        GstStreamStatusType type = GST_STREAM_STATUS_TYPE_CREATE;
        GstElement* owner = nullptr;
        gst_message_parse_stream_status(message, &type, &owner);
        entered = type == GST_STREAM_STATUS_TYPE_ENTER && owner == queue;
        gst_message_unref(message);
    }
    gst_object_unref(bus);
    QVERIFY(entered);
    // It takes its task's name as it runs it.
    qint64 started = 0;
    GUARDED_VERIFY([&] {
        for (const qint64 thread : ProcessThreads::Others())
            if (threadName(thread) == name) started = thread;
        return started != 0;
    }());
    QVERIFY2(source.Threads().contains(started), qPrintable(name));
}

QUILLON_TEST_GUILESS_MAIN(TestMediaSource)

#include "tst_mediasource.moc"
