/*
 * Checks how the address of the IBus daemon is looked up from a configuration folder, a machine
 * name and a display string. Each row puts one file under ibus/bus in a temporary folder and
 * compares the address returned, which is empty when no usable file is found.
 */
#include <sys/stat.h>
#include <QtTest>

#include "TempFolder.h"
#include "TestMain.h"
#include "platform/ui/IBusEngines.h"

using namespace Qt::StringLiterals;

// Where the IBus daemon's bus is found: the address file it writes for the
// machine and the display.
class TestInputMethods : public QObject {
    Q_OBJECT
private slots:
    void ibusAddress_data();
    void ibusAddress();
};

void TestInputMethods::ibusAddress_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("file");  // under ibus/bus, "fifo" for a FIFO there
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("address");

    const QByteArray text = "# written by the daemon\nIBUS_ADDRESS=unix:path=/run/ibus,guid=1\n"
                            "IBUS_DAEMON_PID=42\n";
    // The value itself contains equals signs and a comma, so everything after the first equals
    // sign of the line has to be kept.
    const QString address = u"unix:path=/run/ibus,guid=1"_s;
    QTest::newRow("local display") << u":1"_s << u"m-unix-1"_s << text << address;
    // The screen number after the dot is not part of the file name. A display without a host uses
    // unix in its place, and an empty one counts as display 0.
    QTest::newRow("screen left out") << u":1.0"_s << u"m-unix-1"_s << text << address;
    QTest::newRow("remote display") << u"host:10.0"_s << u"m-host-10"_s << text << address;
    QTest::newRow("no display") << QString() << u"m-unix-0"_s << text << address;
    QTest::newRow("another display's file") << u":2"_s << u"m-unix-1"_s << text << QString();
    QTest::newRow("no address in it") << u":1"_s << u"m-unix-1"_s << QByteArray("PID=1\n")
                                      << QString();
    QTest::newRow("a FIFO in its place") << u":1"_s << u"fifo"_s << text << QString();
    // The address line is still there after the 8192 extra bytes of comment, so only the size can
    // be the reason for the empty result.
    QTest::newRow("larger than an address file")
        << u":1"_s << u"m-unix-1"_s << QByteArray(8192, '#') + text << QString();
}

void TestInputMethods::ibusAddress()
{
    QFETCH(QString, display);
    QFETCH(QString, file);
    QFETCH(QByteArray, text);
    QFETCH(QString, address);

    TempFolder config;
    if (file == u"fifo"_s) {
        // Putting another file there creates the folders, which mkfifo does not do. Nobody ever
        // writes to the FIFO, so a plain blocking open for reading would wait for good.
        config.put(u"ibus/bus/other"_s, {});
        QCOMPARE(mkfifo(QFile::encodeName(config.file(u"ibus/bus/m-unix-1"_s)).constData(), 0600),
                 0);
    } else {
        config.put(u"ibus/bus/"_s + file, text);
    }
    QCOMPARE(IBusEngines::Address(config.path(), "m", display), address);
}

QUILLON_TEST_MAIN(TestInputMethods)
#include "tst_inputmethods.moc"
