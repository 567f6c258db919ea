#pragma once

#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>
#include <optional>

#include "AppFixture.h"
#include "TestGuard.h"
#include "TinyProxy.h"
#include "app/CQuillonApp.h"
#include "app/CQuillonDlg.h"
#include "data/Globals.h"
#include "platform/base/MsgBox.h"

// What the tests of the main window's version check and of the addresses it
// takes from the settings share: the stand-in server, the window opened on
// the settings, and the desktop's proxy the runs are behind.

// A stand-in for the update server on 127.0.0.1: it keeps what each client
// sent up to the end of its headers and answers as set: the set reply, nothing
// at all, or the way a hostile server would, never ending its status line or
// its headers, or sending its body one byte a second.
class UpdateServer : public QObject {
public:
    enum Sends { Reply, Nothing, EndlessHeaderLines, EndlessHeaderLine, EndlessStatusLine, Drip };

    UpdateServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                ++connections;
                connect(s, &QTcpSocket::disconnected, this, [this, s] {
                    m_pending.remove(s);
                    s->deleteLater();
                });
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    m_pending[s] += s->readAll();
                    if (!m_pending[s].contains("\r\n\r\n")) return;
                    requests << m_pending.take(s);
                    answer(s, requests.last().split(' ').value(1));
                });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    // Connections the client has not closed yet.
    int open() const
    {
        int n = 0;
        for (const QTcpSocket* s : m_server.findChildren<QTcpSocket*>())
            n += s->state() == QAbstractSocket::ConnectedState;
        return n;
    }
    // Ends every connection a client left open.
    void dropAll()
    {
        for (QTcpSocket* s : m_server.findChildren<QTcpSocket*>()) s->abort();
    }

    static QByteArray Answer(int status, const QByteArray& body)
    {
        return "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error") +
               "\r\nContent-Type: text/plain\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

    QByteArray reply = Answer(200, "20120831");
    QHash<QByteArray, QByteArray> elsewhere;  // replies by path, in place of reply
    Sends sends = Reply;
    int connections = 0;
    QList<QByteArray> requests;

private:
    void answer(QTcpSocket* s, const QByteArray& path)
    {
        switch (sends) {
        case Reply:
            s->write(elsewhere.value(path, reply));
            s->disconnectFromHost();
            return;
        case Nothing:
            return;
        case EndlessHeaderLines:
            return pump(s, "HTTP/1.1 200 OK\r\n",
                        QByteArray("X-Pad: 0123456789\r\n").repeated(4096));
        case EndlessHeaderLine:
            return pump(s, "HTTP/1.1 200 OK\r\nX-Pad: ", QByteArray(64 * 1024, 'a'));
        case EndlessStatusLine:
            return pump(s, "HTTP/1.1 200 ", QByteArray(64 * 1024, 'O'));
        case Drip: {
            // A newer version, but a body that takes a day to come.
            s->write(
                "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 86400\r\n\r\n");
            auto* timer = new QTimer(s);
            connect(timer, &QTimer::timeout, s, [s] { s->write("2"); });
            timer->start(1000);
            return;
        }
        }
    }
    // Writes the start, then the piece again and again for as long as the
    // client reads, never keeping more than a few pieces in hand.
    void pump(QTcpSocket* s, const QByteArray& start, const QByteArray& piece)
    {
        s->write(start);
        const auto more = [s, piece] {
            while (s->state() == QAbstractSocket::ConnectedState &&
                   s->bytesToWrite() < 4 * piece.size())
                s->write(piece);
        };
        connect(s, &QTcpSocket::bytesWritten, s, more);
        more();
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_pending;
};

// The main window over an app folder of the test's own, checking against an
// UpdateServer. A test's initTestCase, init and cleanupTestCase call
// startCase, startRow and endCase.
class UpdateCheckTest : public QObject {
protected:
    void startCase()
    {
        QVERIFY(m_server.port() != 0);
        m_fixture = new AppFixture;
        Globals::m_strAppDir = m_fixture->path();
        CQuillonApp::Current()->m_strSessionID = QStringLiteral("qvm20260101-080000");
    }
    void startRow()
    {
        MsgBox::clear();
        Globals::m_bUpdateReady = 0;
        m_server.dropAll();
        m_server.requests.clear();
        m_server.connections = 0;
        m_server.sends = UpdateServer::Reply;
        m_server.elsewhere.clear();
        m_server.reply = UpdateServer::Answer(200, "20120831");
    }
    void endCase()
    {
        delete m_main;
        delete m_fixture;
    }
    // A new main window on the given settings, or on cfg.ini as it stands.
    void open(const std::optional<QByteArray>& cfg)
    {
        delete m_main;
        if (cfg) m_fixture->put("cfg.ini", *cfg);
        m_main = new CQuillonDlg;
        QVERIFY(m_main->Create(nullptr));
        m_main->show();
        QVERIFY(TestGuard::WindowExposed(m_main));
        MsgBox::clear();  // the language warning of the start
    }
    QByteArray serverSetting() const { return "127.0.0.1:" + QByteArray::number(m_server.port()); }

    AppFixture* m_fixture = nullptr;
    CQuillonDlg* m_main = nullptr;
    UpdateServer m_server;
};

// Behind a proxy, as a desktop set up for one is, with 127.0.0.1 left out of
// it; call before any thread runs. The port the environment names, held for
// the process: a row that starts tinyproxy starts it there.
inline quint16 BehindADesktopProxy()
{
    const quint16 port = TinyProxy::HeldPort();
    qputenv("http_proxy", "http://127.0.0.1:" + QByteArray::number(port));
    qputenv("no_proxy", "127.0.0.1");
    return port;
}
