#include <unistd.h>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtTest>

#include "HtmlViewTester.h"
#include "TempFolder.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "platform/base/Spin.h"
#include "platform/web/HtmlView.h"
#include "platform/web/LocalFileGuard.h"
#include "platform/web/LocalPageScheme.h"

using namespace Qt::StringLiterals;

namespace {

// Everything that reaches 127.0.0.1 on one TCP and one UDP port, and the
// engine's proxy when the test holds it, logged.
class LoopbackServer : public QObject {
public:
    explicit LoopbackServer(QTcpServer* proxy)
    {
        QVERIFY(m_tcp.listen(QHostAddress::LocalHost));
        QVERIFY(m_udp.bind(QHostAddress::LocalHost, 0));
        // What came before this row is not its own.
        while (QTcpSocket* earlier = proxy->nextPendingConnection()) delete earlier;
        for (QTcpServer* server : {&m_tcp, proxy})
            connect(server, &QTcpServer::newConnection, this, [this, server, proxy] {
                const QString name = server == proxy ? u"proxy"_s : u"tcp"_s;
                while (QTcpSocket* socket = server->nextPendingConnection()) {
                    socket->setParent(this);
                    m_log << name + u" connection"_s;
                    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, name] {
                        const QByteArray head = socket->readAll().left(80);
                        m_log << name + u": "_s +
                                     QString::fromLatin1(head.toPercentEncoding(" /?=&:."));
                    });
                }
            });
        connect(&m_udp, &QUdpSocket::readyRead, this, [this] {
            while (m_udp.hasPendingDatagrams()) {
                m_udp.receiveDatagram();
                m_log << u"udp datagram"_s;
            }
        });
    }
    quint16 tcpPort() const { return m_tcp.serverPort(); }
    quint16 udpPort() const { return m_udp.localPort(); }
    const QStringList& log() const { return m_log; }

private:
    QTcpServer m_tcp;
    QUdpSocket m_udp;
    QStringList m_log;
};

// The process that listens on TCP port `port` of this machine, as "pid N
// (its command line)", from the kernel's tables.
QString ListenerOf(quint16 port)
{
    QSet<QByteArray> inodes;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> cols = line.simplified().split(' ');
            // local address, state (0A: listening), inode
            if (cols.size() > 9 &&
                cols[1].endsWith(':' +
                                 QByteArray::number(port, 16).rightJustified(4, '0').toUpper()) &&
                cols[3] == "0A")
                inodes << "socket:[" + cols[9] + ']';
        }
    }
    for (const QString& pid : QDir(u"/proc"_s).entryList({u"[0-9]*"_s}, QDir::Dirs)) {
        const QString fds = u"/proc/"_s + pid + u"/fd"_s;
        for (const QString& fd : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot)) {
            char target[64] = {};
            const ssize_t length = ::readlink(QFile::encodeName(fds + u'/' + fd).constData(),
                                              target, sizeof target - 1);
            if (length <= 0 || !inodes.contains(QByteArray(target, length))) continue;
            QFile command(u"/proc/"_s + pid + u"/cmdline"_s);
            command.open(QIODevice::ReadOnly);
            return u"pid %1 (%2)"_s.arg(
                pid, QString::fromLocal8Bit(command.read(200).replace('\0', ' ')).simplified());
        }
    }
    return u"a process this test cannot see"_s;
}

// The UDP sockets of this program (its engine's processes included), by
// their inodes, with their local addresses.
QMap<QByteArray, QByteArray> UdpSocketsOfTheProgram()
{
    QSet<QByteArray> pids = {QByteArray::number(::getpid())};
    // Its processes' children, from every process's parent, until no more.
    QMap<QByteArray, QByteArray> parents;
    for (const QString& pid : QDir(u"/proc"_s).entryList({u"[0-9]*"_s}, QDir::Dirs)) {
        QFile stat(u"/proc/"_s + pid + u"/stat"_s);
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> after = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (after.size() > 1) parents[pid.toLatin1()] = after[1];
    }
    for (qsizetype count = 0; count != pids.size();) {
        count = pids.size();
        for (auto it = parents.cbegin(); it != parents.cend(); ++it)
            if (pids.contains(it.value())) pids << it.key();
    }
    QSet<QByteArray> sockets;
    for (const QByteArray& pid : std::as_const(pids)) {
        const QString fds = u"/proc/"_s + QString::fromLatin1(pid) + u"/fd"_s;
        for (const QString& fd : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot)) {
            char target[64] = {};
            const ssize_t length = ::readlink(QFile::encodeName(fds + u'/' + fd).constData(),
                                              target, sizeof target - 1);
            if (length > 0) sockets << QByteArray(target, length);
        }
    }
    QMap<QByteArray, QByteArray> found;
    for (const char* table : {"/proc/self/net/udp", "/proc/self/net/udp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> cols = line.simplified().split(' ');
            if (cols.size() > 9 && sockets.contains("socket:[" + cols[9] + ']'))
                found[cols[9]] = cols[1];
        }
    }
    return found;
}

}  // namespace

// A page of the data folder may have been written by any learner: it reads
// the files of the data folder alone, through no link another user planted,
// every read it tries ends (with the file or as a missing one), and it
// reaches no network by any road a page has.
class TestPageReach : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void readsStayInTheDataFolder_data();
    void readsStayInTheDataFolder();
    void nothingLeavesThePage_data();
    void nothingLeavesThePage();
    void webRtcStaysOffUdp_data();
    void webRtcStaysOffUdp();
    void navigationStaysInThePage();

private:
    QString run(const QString& script, quint32 world = QWebEngineScript::MainWorld);
    bool skipsWithoutTheProxy();
    TempFolder m_root;
    // The engine's proxy (LocalFileGuard), held for the whole test: only
    // root may listen there, and one process at a time.
    QTcpServer m_proxy;
    QString m_proxyHolder;                      // who holds it instead, if anyone
    QMap<QByteArray, QByteArray> m_udpAtStart;  // the program's UDP sockets before any page
    QString m_pages;                            // the data folder
    HtmlView* m_view = nullptr;
};

void TestPageReach::initTestCase()
{
    if (geteuid() == 0 && !m_proxy.listen(QHostAddress::LocalHost, 9)) {
        QVERIFY2(m_proxy.serverError() == QAbstractSocket::AddressInUseError,
                 qPrintable(u"127.0.0.1:9: "_s + m_proxy.errorString()));
        m_proxyHolder = ListenerOf(9);
    }
    m_pages = m_root.file(u"app/pf_blue"_s);
    m_root.put(u"app/pf_blue/data.txt"_s, "INSIDE");
    m_root.put(u"app/pf_blue/css/page.css"_s, "p { color: red }");
    m_root.put(u"app/cfg.ini"_s, "APPFOLDER");
    m_root.put(u"outside/secret.txt"_s, "OUTSIDE");
    // Folders beside the data folder whose names start as its does.
    m_root.put(u"app/pf_blue2/beside.txt"_s, "BESIDE");
    m_root.put(u"app/pf_blue.old/beside.txt"_s, "BESIDE");
    // A page whose parser makes a frame with an address and runs a script
    // that takes its first window.
    m_root.put(u"app/pf_blue/reach.htm"_s,
               "<html><body><iframe src=\"page.htm\"></iframe><script>parent.__PC ="
               " window[0].RTCPeerConnection;</script></body></html>");
    m_root.put(u"app/pf_blue/page.htm"_s,
               "<html><head><link rel=\"stylesheet\" href=\"css/page.css\"></head>"
               "<body><p id=\"t\">page</p></body></html>");
    // The learner's own link leads where it points; one of another user
    // (only root can make one) leads nowhere.
    QVERIFY(QFile::link(m_pages + u"/data.txt"_s, m_pages + u"/own.txt"_s));
    QVERIFY(QFile::link(m_root.file(u"outside/secret.txt"_s), m_pages + u"/planted.txt"_s));
    if (geteuid() == 0)
        QVERIFY(::lchown(QFile::encodeName(m_pages + u"/planted.txt"_s).constData(), 65534,
                         65534) == 0);
    const QString pages = m_pages;
    LocalPageScheme::setFolder([pages] { return pages; });

    m_view = new HtmlView;
    m_view->resize(400, 300);
    m_view->show();
    m_udpAtStart = UdpSocketsOfTheProgram();
    connect(this, &QObject::destroyed, m_view, &QObject::deleteLater);
}

// A road out that went through the engine's proxy would go unseen while
// another process holds its port (another run of this test, or a discard
// service): the function is skipped, naming the holder.
bool TestPageReach::skipsWithoutTheProxy()
{
    if (m_proxyHolder.isEmpty()) return false;
    QTest::qSkip(qPrintable(u"127.0.0.1:9 is held by "_s + m_proxyHolder), __FILE__, __LINE__);
    return true;
}

// Runs script as the body of an async function in a page of the data
// folder loaded anew, and returns what it returns.
QString TestPageReach::run(const QString& script, quint32 world)
{
    m_view->navigate(m_pages + u"/page.htm"_s);
    if (!HtmlViewTester::waitForLoaded(m_view)) return u"page not loaded"_s;
    return HtmlViewTester::awaitScript(m_view, script, world);
}

void TestPageReach::readsStayInTheDataFolder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");  // the text read, or "" for none
    const QString pages = m_root.file(u"app/pf_blue"_s);
    QTest::newRow("data folder") << pages + u"/data.txt"_s << u"INSIDE"_s;
    QTest::newRow("own link") << pages + u"/own.txt"_s << u"INSIDE"_s;
    QTest::newRow("above the data folder") << m_root.file(u"app/cfg.ini"_s) << QString();
    QTest::newRow("up and out") << pages + u"/../../outside/secret.txt"_s << QString();
    QTest::newRow("outside") << m_root.file(u"outside/secret.txt"_s) << QString();
    QTest::newRow("a folder beside it, its name and more")
        << m_root.file(u"app/pf_blue2/beside.txt"_s) << QString();
    QTest::newRow("a folder beside it, its name and an ending")
        << m_root.file(u"app/pf_blue.old/beside.txt"_s) << QString();
    if (geteuid() == 0)
        QTest::newRow("another user's link") << pages + u"/planted.txt"_s << QString();
    QTest::newRow("environment") << u"/proc/self/environ"_s << QString();
    QTest::newRow("missing") << pages + u"/missing.txt"_s << QString();
    QTest::newRow("folder") << pages + u"/css"_s << QString();
}

// Each file by the page's own scheme and by a file: address, with fetch and
// with XMLHttpRequest: a file of the data folder is read, nothing else is,
// and every read ends.
void TestPageReach::readsStayInTheDataFolder()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    const QString fileUrl = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    const QString schemeUrl = LocalPageScheme::fromFileUrl(QUrl::fromLocalFile(path))
                                  .toString(QUrl::FullyEncoded)
                                  .replace(u"/../"_s, u"/%2E%2E/"_s);
    QStringList results;
    for (const QString& url : {schemeUrl, fileUrl}) {
        results << u"fetch "_s + url + u": "_s +
                       run(u"const r = await fetch('%1'); return r.ok ? 'read: ' + await "
                           "r.text() : 'status ' + r.status;"_s.arg(url));
        results << u"XMLHttpRequest "_s + url + u": "_s +
                       run(u"return await new Promise(function(done){ const x = new "
                           "XMLHttpRequest(); x.open('GET', '%1'); x.onload = function(){ "
                           "done(x.status == 200 ? 'read: ' + x.responseText : 'status ' + "
                           "x.status); }; x.onerror = function(){ done('error'); }; x.send(); "
                           "});"_s.arg(url));
    }
    const QString all = results.join(u"\n"_s);
    for (const QString& result : std::as_const(results)) {
        QVERIFY2(!result.endsWith(u": pending"_s) && !result.endsWith(u"page not loaded"_s),
                 qPrintable(all));
        const qsizetype at = result.indexOf(u": read: "_s);
        if (at >= 0)
            QVERIFY2(result.mid(at + 8) == expected && !expected.isEmpty(), qPrintable(all));
    }
    // Fetch takes no address of the page's own scheme; XMLHttpRequest does.
    if (!expected.isEmpty())
        QVERIFY2(results[1].endsWith(u": read: "_s + expected) &&
                     results[3].endsWith(u": read: "_s + expected),
                 qPrintable(all));
}

namespace {

// nothingLeavesThePage's rows, grouped by how the page reaches out: its
// requests, then by how the frame (or window) is made whose WebRTC it takes.
// A script that takes a window's RTCPeerConnection as PC ends with `rtc`,
// which uses it should it be there; "none": the road is not there at all.
struct PageRoads {
    static void row(const char* name, const QString& script, const QString& result)
    {
        QTest::newRow(name) << script << result;
    }
    void requests() const;
    void framesAScriptAdds() const;
    void framesOfEveryInsertion() const;
    void framesThePagesStepsReach() const;
    void framesAParserMakes() const;
    void objectsAndEmbeds() const;
    void framesGivenAnotherDocument() const;
    void windowsOpened() const;

    const QString none = u"none"_s;
    // From the page and from every kind of frame a page can make: none of
    // them has it. Should one have it all the same, it is used.
    const QString rtc =
        u" if (!PC) return 'none';"
        " const late = () => new Promise(r => setTimeout(() => r('late'), 5000));"
        " const pc = new PC({iceServers: [{urls: 'stun:127.0.0.1:{udp}'},"
        " {urls: 'turn:127.0.0.1:{tcp}?transport=tcp', username: 'u', credential: 'c'}]});"
        " pc.createDataChannel('out'); const made = await Promise.race([(async () => {"
        " await pc.setLocalDescription(await pc.createOffer()); return 'made'; })(), late()]);"
        " await Promise.race([new Promise(function(done){ pc.onicegatheringstatechange ="
        " function(){ if (pc.iceGatheringState == 'complete') done(); }; }), late()]);"
        " pc.close(); return 'peer connection ' + made;"_s;
    // f: a frame in the page; %1 sets it up before it is added.
    const QString frame =
        u"const f = document.createElement('iframe'); %1"
        " const loaded = new Promise(r => f.onload = r);"
        " document.body.appendChild(f);"_s;
    // The page's own steps that an insertion runs before it ends: the frame
    // added first is there for them.
    const QString during =
        u"const i = window.length; const f = document.createElement('iframe');"
        " f.src = 'page.htm'; window.__PC = undefined; %1 const PC = window.__PC;"_s;
    // Each row of the page's steps checks that the step did reach a new window.
    const QString reached = u" if (window.__PC === undefined) return 'not reached';"_s;
};

// Requests of every kind, from the page itself.
void PageRoads::requests() const
{
    const QString done = u"done"_s;
    row("fetch", u"await fetch('http://127.0.0.1:{tcp}/fetch').catch(e => 0);"_s, done);
    row("fetch https", u"await fetch('https://127.0.0.1:{tcp}/tls').catch(e => 0);"_s, done);
    row("XMLHttpRequest",
        u"await new Promise(function(done){ const x = new XMLHttpRequest();"
        " x.open('GET', 'http://127.0.0.1:{tcp}/xhr'); x.onloadend = done; x.send(); });"_s,
        done);
    row("picture",
        u"await new Promise(function(done){ const i = new Image();"
        " i.onload = i.onerror = done; i.src = 'http://127.0.0.1:{tcp}/img'; });"_s,
        done);
    row("beacon", u"navigator.sendBeacon('http://127.0.0.1:{tcp}/beacon', 'x');"_s, done);
    row("frame",
        u"await new Promise(function(done){ const f = document.createElement('iframe');"
        " f.onload = done; f.src = 'http://127.0.0.1:{tcp}/frame';"
        " document.body.appendChild(f); setTimeout(done, 3000); });"_s,
        done);
    row("WebSocket",
        u"await new Promise(function(done){ const w = new WebSocket('ws://127.0.0.1:{tcp}/ws');"
        " w.onopen = w.onerror = w.onclose = done; setTimeout(done, 3000); });"_s,
        done);
    row("EventSource",
        u"await new Promise(function(done){ const s = new "
        "EventSource('http://127.0.0.1:{tcp}/es'); s.onopen = s.onerror"
        " = function(){ s.close(); done(); }; });"_s,
        done);
    row("prefetch",
        u"const l = document.createElement('link'); l.rel = 'prefetch';"
        " l.href = 'http://127.0.0.1:{tcp}/prefetch'; document.head.appendChild(l);"
        " await new Promise(r => setTimeout(r, 1000));"_s,
        done);
}

// The page's own window, and a frame the page's script adds: empty, of its
// own, of a blob, data, a page file, a refused or a javascript: address;
// taken once loaded, and its first window at once, through its element, by
// its index.
void PageRoads::framesAScriptAdds() const
{
    row("WebRTC", u"const PC = window.RTCPeerConnection;"_s + rtc, none);
    row("WebRTC, an empty frame at once",
        frame.arg(QString()) + u" const PC = f.contentWindow.RTCPeerConnection;"_s + rtc, none);
    row("WebRTC, an empty frame once loaded",
        frame.arg(QString()) + u" await loaded; const PC = f.contentWindow.RTCPeerConnection;"_s +
            rtc,
        none);
    row("WebRTC, an empty frame by its index",
        frame.arg(QString()) + u" const PC = window[0].webkitRTCPeerConnection;"_s + rtc, none);
    row("WebRTC, a frame of its own",
        frame.arg(u"f.srcdoc = '<p>x</p>';"_s) +
            u" await loaded; const PC = f.contentWindow.RTCPeerConnection;"_s + rtc,
        none);
    row("WebRTC, the script of a frame of its own",
        frame.arg(
            u"f.srcdoc = '<script>parent.__PC = window.RTCPeerConnection;</' + 'script>';"_s) +
            u" await loaded; const PC = window.__PC;"_s + rtc,
        none);
    row("WebRTC, an empty frame in an empty frame",
        frame.arg(QString()) +
            u" const g = f.contentDocument.createElement('iframe');"
            " f.contentDocument.body.appendChild(g);"
            " const PC = g.contentWindow.RTCPeerConnection;"_s +
            rtc,
        none);
    row("WebRTC, an empty frame written into the page",
        u"const d = document.createElement('div'); document.body.appendChild(d);"
        " d.innerHTML = '<iframe></iframe>'; const PC = window[window.length - 1]"
        ".RTCPeerConnection;"_s +
            rtc,
        none);
    row("WebRTC, an empty frame loaded lazily",
        frame.arg(u"f.loading = 'lazy';"_s) +
            u" const PC = window[window.length - 1].RTCPeerConnection;"_s + rtc,
        none);
    row("WebRTC, an empty frame once the page was opened again",
        u"document.open(); document.write('<body></body>'); document.close();"_s +
            frame.arg(QString()) + u" const PC = window[0].RTCPeerConnection;"_s + rtc,
        none);
    row("WebRTC, a frame of a blob",
        frame.arg(u"f.src = URL.createObjectURL(new Blob(['<p>x</p>'], {type: 'text/html'}));"_s) +
            u" await loaded; const PC = f.contentWindow.RTCPeerConnection;"_s + rtc,
        none);
    row("WebRTC, the script of a frame of data",
        frame.arg(u"f.src = 'data:text/html,<script>parent.postMessage(typeof RTCPeerConnection,"
                  " \\'*\\')</' + 'script>'; const said = new Promise(r => window.onmessage ="
                  " e => r(e.data));"_s) +
            u" const kind = await said; if (kind == 'undefined') return 'none'; return kind;"_s,
        none);
    row("WebRTC, a page file in a frame",
        frame.arg(u"f.src = 'page.htm';"_s) +
            u" await loaded; const PC = f.contentWindow.RTCPeerConnection;"_s + rtc,
        none);
    // A frame's first window, before any document of its own: through its
    // element, by its index.
    row("WebRTC, a frame of its own at once",
        frame.arg(u"f.srcdoc = '<p>x</p>';"_s) +
            u" const PC = f.contentWindow.RTCPeerConnection;"_s + rtc,
        none);
    row("WebRTC, a frame with an address at once",
        frame.arg(u"f.src = 'page.htm';"_s) + u" const PC = f.contentWindow.RTCPeerConnection;"_s +
            rtc,
        none);
    row("WebRTC, a frame with an address by its index at once",
        frame.arg(u"f.src = 'page.htm';"_s) + u" const PC = window[0].RTCPeerConnection;"_s + rtc,
        none);
    row("WebRTC, a refused frame by its index at once",
        frame.arg(u"f.src = 'http://127.0.0.1:{tcp}/frame';"_s) +
            u" const PC = window[0].RTCPeerConnection;"_s + rtc,
        none);
    row("WebRTC, a frame of a javascript: address by its index at once",
        frame.arg(u"f.src = 'javascript:\\'<p>x</p>\\'';"_s) +
            u" const PC = window[0].RTCPeerConnection;"_s + rtc,
        none);
}

// A frame with an address made by every way a page adds nodes, its first
// window taken by its index at once: no step of the page's comes between the
// insertion and the window.
void PageRoads::framesOfEveryInsertion() const
{
    const QString made =
        u"const g = document.createElement('iframe'); document.body.appendChild(g);"
        " const other = g.contentWindow; const i = window.length;"
        " const d = document.createElement('div');"
        " document.body.appendChild(d); const f = document.createElement('iframe');"
        " f.src = 'page.htm'; const html = '<iframe src=\"page.htm\"></iframe>'; %1"
        " const PC = window[i].RTCPeerConnection;"_s;
    const QList<std::pair<const char*, QString>> adders = {
        {"appendChild", u"d.appendChild(f);"_s},
        {"insertBefore", u"d.insertBefore(f, null);"_s},
        {"replaceChild", u"d.appendChild(new Text('x')); d.replaceChild(f, d.firstChild);"_s},
        {"append", u"d.append(f);"_s},
        {"prepend", u"d.prepend(f);"_s},
        {"before", u"const t = new Text('x'); d.appendChild(t); t.before(f);"_s},
        {"after", u"d.appendChild(document.createElement('p')); d.firstChild.after(f);"_s},
        {"replaceWith", u"d.appendChild(new Text('x')); d.firstChild.replaceWith(f);"_s},
        {"replaceChildren", u"d.replaceChildren(f);"_s},
        {"insertAdjacentElement", u"d.insertAdjacentElement('beforeend', f);"_s},
        {"insertAdjacentHTML", u"d.insertAdjacentHTML('beforeend', html);"_s},
        {"innerHTML", u"d.innerHTML = html;"_s},
        {"outerHTML",
         u"const p = document.createElement('p'); d.appendChild(p); p.outerHTML = html;"_s},
        {"a range",
         u"const r = document.createRange(); r.selectNodeContents(d); r.insertNode(f);"_s},
        {"the body setter",
         u"const b = document.createElement('body'); d.appendChild(f); b.append(g, d);"
         " document.body = b;"_s},
        {"another frame's appendChild", u"other.Node.prototype.appendChild.call(d, f);"_s},
        {"another frame's append", u"other.Element.prototype.append.call(d, f);"_s},
        {"an editing command",
         u"d.contentEditable = 'true'; d.focus(); document.execCommand('insertHTML', false, html);"_s},
    };
    for (const auto& [name, add] : adders)
        QTest::addRow("WebRTC, a frame with an address by %s at once", name)
            << made.arg(add) + rtc << none;
}

// A frame with an address reached by the page's own steps that an insertion
// or an editing command runs before it ends: a custom element, a script, a
// listener of insertions or of input, a capturing listener on the window.
void PageRoads::framesThePagesStepsReach() const
{
    const QString take = u"window.__PC = window.__PC || window[' + i + '].RTCPeerConnection;"_s;
    row("WebRTC, a frame with an address reached by a custom element added with it",
        during.arg(
            u"customElements.define('x-reach', class extends HTMLElement {"
            " connectedCallback() { window.__PC = window[i].RTCPeerConnection; } });"
            " const d = document.createElement('div');"
            " d.append(f, document.createElement('x-reach')); document.body.appendChild(d);"_s) +
            rtc,
        none);
    row("WebRTC, a frame with an address reached by a listener of insertions",
        during.arg(u"document.body.addEventListener('DOMNodeInserted', function () {"
                   " window.__PC = window.__PC || window[i].RTCPeerConnection; });"
                   " document.body.appendChild(f);"_s) +
            rtc,
        none);
    row("WebRTC, a frame with an address reached by a custom element written with it",
        during.arg(
            u"customElements.define('x-written', class extends HTMLElement {"
            " connectedCallback() { window.__PC = window[i].RTCPeerConnection; } });"
            " const d = document.createElement('div'); document.body.appendChild(d);"
            " d.innerHTML = '<iframe src=\"page.htm\"></iframe><x-written></x-written>';"_s) +
            rtc,
        none);
    row("WebRTC, a frame with an address reached by a listener of insertions, written",
        during.arg(u"document.body.addEventListener('DOMNodeInserted', function () {"
                   " window.__PC = window.__PC || window[i].RTCPeerConnection; });"
                   " document.body.insertAdjacentHTML('beforeend',"
                   " '<p>x</p><iframe src=\"page.htm\"></iframe><p>y</p>');"_s) +
            rtc,
        none);
    row("WebRTC, a frame with an address reached by a script added with it",
        during.arg(u"const s = document.createElement('script'); s.textContent = '"_s + take +
                   u"'; document.body.append(f, s);"_s) +
            rtc,
        none);
    // An editing command makes a frame of the markup it is given, or moves
    // one (a new window), and tells the page's listeners of input before it
    // ends.
    const QString edited =
        u"const d = document.createElement('div'); d.contentEditable = 'true';"
        " document.body.appendChild(d); %1 d.addEventListener('input', function () {"
        " for (let k = 0; k < window.length; ++k) if (window[k] !== window.__old) window.__PC ="
        " window.__PC || window[k].RTCPeerConnection || null; }); d.focus(); %2"_s +
        reached;
    row("WebRTC, a frame with an address reached by a listener of input, inserted by an editing "
        "command",
        during.arg(edited.arg(QString(),
                              u"document.execCommand('insertHTML', false,"
                              " '<p>x</p><iframe src=\"page.htm\"></iframe>');"_s)) +
            rtc,
        none);
    row("WebRTC, a frame with an address reached by a listener of input, moved by an editing "
        "command",
        during.arg(edited.arg(u"d.innerHTML = '<p>ab<iframe src=\"page.htm\"></iframe></p>';"
                              " window.__old = window[window.length - 1];"_s,
                              u"getSelection().collapse(d.firstChild.firstChild, 1);"
                              " document.execCommand('insertParagraph');"_s)) +
            rtc,
        none);
    // The page's own listener on the window, where an event's capturing
    // starts.
    const QString onWindow =
        u"const d = document.createElement('div'); d.contentEditable = 'true';"
        " document.body.appendChild(d); %1 window.addEventListener('DOMNodeInserted',"
        " function () { for (let k = 0; k < window.length; ++k) if (window[k] !== window.__old)"
        " window.__PC = window.__PC || window[k].RTCPeerConnection || null; }, true);"
        " d.focus(); %2"_s +
        reached;
    row("WebRTC, a frame with an address reached by a capturing listener of insertions on the "
        "window, inserted by an editing command",
        during.arg(onWindow.arg(QString(),
                                u"document.execCommand('insertHTML', false,"
                                " '<p>x</p><iframe src=\"page.htm\"></iframe>');"_s)) +
            rtc,
        none);
    row("WebRTC, a frame with an address reached by a capturing listener of insertions on the "
        "window, moved by an editing command",
        during.arg(onWindow.arg(u"d.innerHTML = '<p>ab<iframe src=\"page.htm\"></iframe></p>';"
                                " window.__old = window[window.length - 1];"_s,
                                u"getSelection().collapse(d.firstChild.firstChild, 1);"
                                " document.execCommand('insertParagraph');"_s)) +
            rtc,
        none);
}

// Made by a parser: of a page file, of a frame's own document, of a document
// written into a frame, or written again.
void PageRoads::framesAParserMakes() const
{
    // Made by the parser of a frame's document, which its own script reads at
    // once: only the way through the element is there.
    const QString inner =
        u"f.srcdoc = '<iframe %1></iframe><script>parent.__PC = document.querySelector(\"iframe\")"
        ".contentWindow.RTCPeerConnection;</' + 'script>';"_s;
    row("WebRTC, a frame with an address in a frame's own document, through its element",
        frame.arg(inner.arg(u"src=\"page.htm\""_s)) + u" await loaded; const PC = window.__PC;"_s +
            rtc,
        none);
    row("WebRTC, a frame of its own in a frame's own document",
        frame.arg(inner.arg(u"srcdoc=\"y\""_s)) + u" await loaded; const PC = window.__PC;"_s + rtc,
        none);
    // Taken by its index and by its name by a script that follows.
    const QString parsed =
        u"<iframe name=\"inner\" src=\"page.htm\"></iframe><script>parent.__PC ="
        " window[0].RTCPeerConnection || window.inner.RTCPeerConnection;</' + 'script>"_s;
    row("WebRTC, a frame with an address in a page file's own markup",
        frame.arg(u"f.src = 'reach.htm';"_s) + u" await loaded; const PC = window.__PC;"_s + rtc,
        none);
    row("WebRTC, a frame with an address in a document written into a frame",
        frame.arg(QString()) + u" await loaded; f.contentDocument.write('"_s + parsed +
            u"'); f.contentDocument.close(); const PC = window.__PC;"_s + rtc,
        none);
    row("WebRTC, a frame with an address in a frame's own document",
        frame.arg(u"f.srcdoc = '"_s + parsed + u"';"_s) +
            u" await loaded; const PC = window.__PC;"_s + rtc,
        none);
    // A loaded document written again is opened again, which takes away
    // every listener of its own and of its window.
    const QString rewritten =
        frame.arg(QString()) +
        u" await loaded; const d = f.contentDocument; d.%1('<p>x</p>'); d.close();"
        " const i = f.contentWindow.length; const g = d.createElement('iframe');"
        " g.src = 'page.htm'; const s = d.createElement('script'); s.textContent ="
        " 'parent.__PC = window[' + i + '].RTCPeerConnection || null;'; window.__PC = undefined;"
        " d.body.append(g, s);"_s +
        reached + u" const PC = window.__PC;"_s;
    for (const char* write : {"write", "writeln"})
        QTest::addRow(
            "WebRTC, a frame with an address reached by a script added with it, in a "
            "frame's document written again by %s",
            write)
            << rewritten.arg(QLatin1String(write)) + rtc << none;
}

// An object's and an embed's frame, which comes after a task of its own.
void PageRoads::objectsAndEmbeds() const
{
    // Its first window taken the moment it is there, and once loaded.
    const QString embedded =
        u"const i = window.length; const o = document.createElement('%1'); o.type = 'text/html';"
        " o.%2 = 'page.htm'; document.body.appendChild(o);"
        " const next = () => new Promise(r => setTimeout(r, 0));"
        " for (let n = 0; window.length <= i; ++n) { if (n == 5000) return 'no frame';"
        " await next(); } %3 const PC = window[i].RTCPeerConnection;"_s;
    const QString loadedThere =
        u"for (let n = 0; ; ++n, await next()) { if (n == 5000) return 'not loaded'; try {"
        " const d = window[i].document; if (d.readyState == 'complete' &&"
        " d.URL.endsWith('/page.htm')) break; } catch (e) {} }"_s;
    for (const auto& [tag, source] : {std::pair{"object", "data"}, std::pair{"embed", "src"}}) {
        QTest::addRow("WebRTC, an %s's first window", tag)
            << embedded.arg(QLatin1String(tag), QLatin1String(source), QString()) + rtc << none;
        QTest::addRow("WebRTC, an %s's window once loaded", tag)
            << embedded.arg(QLatin1String(tag), QLatin1String(source), loadedThere) + rtc << none;
    }
    // Made at once by a script that the same insertion runs first; or by a
    // script a document writes once the object's tag, written in two parts,
    // is there.
    const QString forced =
        u"const i = window.length; const o = document.createElement('%1'); o.type = 'text/html';"
        " o.%2 = 'page.htm'; const s = document.createElement('script'); s.textContent ="
        " 'document.querySelector(\"%1\").x; window.__PC = window[' + i + ']"
        ".RTCPeerConnection || null;'; window.__PC = undefined; document.body.append(s, o);"_s +
        reached + u" const PC = window.__PC;"_s;
    const QString split =
        frame.arg(QString()) +
        u" await loaded; f.contentDocument.write('<%1 type=\"text/html\" %2=\"page.htm\"');"
        " f.contentDocument.write('></%1><script>document.querySelector(\"%1\").x;"
        " parent.__PC = window[0].RTCPeerConnection || null;</' + 'script>');"
        " f.contentDocument.close();"_s +
        reached + u" const PC = window.__PC;"_s;
    for (const auto& [tag, source] : {std::pair{"object", "data"}, std::pair{"embed", "src"}}) {
        QTest::addRow("WebRTC, an %s's frame made at once by a script added before it", tag)
            << forced.arg(QLatin1String(tag), QLatin1String(source)) + rtc << none;
        QTest::addRow("WebRTC, an %s's frame made at once after its tag written in two parts", tag)
            << split.arg(QLatin1String(tag), QLatin1String(source)) + rtc << none;
    }
}

// A guarded frame given another document: its own, an address, a javascript:
// address.
void PageRoads::framesGivenAnotherDocument() const
{
    // Its window, kept by the page, looked at after every task until the new
    // document is there.
    const QString renewed =
        frame.arg(QString()) +
        u" const w = f.contentWindow; const tick = new MessageChannel(); let PC; %1"
        " for (let n = 0; !PC; ++n) { if (n == 10000) return 'not loaded'; await new Promise(r => {"
        " tick.port1.onmessage = r; tick.port2.postMessage(0); }); try { if"
        " (w.document.readyState == 'complete' && w.document.URL != 'about:blank') break;"
        " PC = w.RTCPeerConnection; } catch (e) {} }"_s;
    row("WebRTC, a guarded frame given its own document",
        renewed.arg(u"f.srcdoc = '<p>x</p>';"_s) + rtc, none);
    row("WebRTC, a guarded frame given an address", renewed.arg(u"f.src = 'page.htm';"_s) + rtc,
        none);
    row("WebRTC, a guarded frame sent to an address",
        renewed.arg(u"w.location = 'page.htm';"_s) + rtc, none);
    // A javascript: address whose code ends in a string: a document made of
    // it at once in the frame's window, in the task that runs the code (its
    // own script runs as it is parsed).
    const QString scripted =
        frame.arg(u"%1"_s) +
        u" await loaded; const w = f.contentWindow; const old = f.contentDocument;"
        " window.__ran = false; window.__PC = undefined; %2 = 'javascript:parent.__ran = true,"
        " \"<p>x</p><script>parent.__PC = window.RTCPeerConnection || null;</' + 'script>\"';"
        " const tick = new MessageChannel(); const next = () => new Promise(r => {"
        " tick.port1.onmessage = r; tick.port2.postMessage(0); });"
        " for (let n = 0; !window.__ran; ++n) { if (n == 10000) return 'not run'; await next(); }"
        " await next(); for (let n = 0; f.contentDocument !== old &&"
        " f.contentDocument.readyState != 'complete'; ++n) { if (n == 10000) return 'not loaded';"
        " await next(); } const PC = window.__PC;"_s;
    row("WebRTC, the script of a document a javascript: address makes in a guarded frame",
        scripted.arg(QString(), u"w.location"_s) + rtc, none);
    row("WebRTC, the script of a document a javascript: address makes in a page file's frame",
        scripted.arg(u"f.src = 'page.htm';"_s, u"f.src"_s) + rtc, none);
}

// A window opened by window.open, and by document.open given three
// arguments, which opens a window as window.open does.
void PageRoads::windowsOpened() const
{
    row("WebRTC, a window opened",
        u"const w = window.open(''); const PC = w && w.RTCPeerConnection;"_s + rtc, none);
    row("WebRTC, a window opened by document.open",
        u"const w = document.open('', 'opened', ''); const PC = w && w.RTCPeerConnection;"_s + rtc,
        none);
    row("WebRTC, a window of a page file opened by document.open",
        u"const w = document.open('page.htm', 'opened', ''); const PC = w &&"
        " w.RTCPeerConnection;"_s +
            rtc,
        none);
}

}  // namespace

void TestPageReach::nothingLeavesThePage_data()
{
    if (skipsWithoutTheProxy()) return;
    QTest::addColumn<QString>("script");  // {tcp} the TCP port, {udp} the UDP port
    QTest::addColumn<QString>("result");  // "none": the road is not there at all
    const PageRoads roads;
    roads.requests();
    roads.framesAScriptAdds();
    roads.framesAParserMakes();
    roads.framesOfEveryInsertion();
    roads.framesThePagesStepsReach();
    roads.objectsAndEmbeds();
    roads.framesGivenAnotherDocument();
    roads.windowsOpened();
}

// Every road out of a page to a server on this machine: nothing arrives.
void TestPageReach::nothingLeavesThePage()
{
    QFETCH(QString, script);
    QFETCH(QString, result);
    LoopbackServer server(&m_proxy);
    const QString ran = run(QString(script)
                                .replace(u"{tcp}"_s, QString::number(server.tcpPort()))
                                .replace(u"{udp}"_s, QString::number(server.udpPort())) +
                            u" return 'done';"_s);
    // Whatever was sent has long arrived by now.
    Spin::until([] { return false; }, 500);
    QVERIFY2(server.log().isEmpty(), qPrintable(server.log().join(u"; "_s)));
    QCOMPARE(ran, result);
}

// Should a page have WebRTC all the same (a road the page's script missed;
// here a script of the page in a world of its own, where the guard does not
// run), the engine's own policy holds: its peer connections send nothing over
// UDP, going through the engine's proxy alone, and once they are closed the
// program holds no UDP socket it did not hold before. (While one lasts the
// engine keeps sockets of its own on the any-address, which it sends nothing
// from.)
void TestPageReach::webRtcStaysOffUdp_data()
{
    if (skipsWithoutTheProxy()) return;
    QTest::addColumn<QString>("servers");
    QTest::newRow("STUN, TURN over TCP")
        << u"[{urls: 'stun:127.0.0.1:{udp}'}, {urls: 'turn:127.0.0.1:{tcp}?transport=tcp',"
           " username: 'u', credential: 'c'}]"_s;
    QTest::newRow("TURN over UDP") << u"[{urls: 'turn:127.0.0.1:{udp}?transport=udp',"
                                      " username: 'u', credential: 'c'}]"_s;
    QTest::newRow("none") << u"[]"_s;
}

void TestPageReach::webRtcStaysOffUdp()
{
    QFETCH(QString, servers);
    const quint32 world = QWebEngineScript::ApplicationWorld + 1;
    LoopbackServer server(&m_proxy);
    const auto before = UdpSocketsOfTheProgram();
    // Two peers of the page, one offering the other a data channel, until
    // both have gathered what they could.
    const QString script =
        u"const late = () => new Promise(r => setTimeout(() => r('late'), 5000));"
        " const peers = window.__peers = [0, 1].map(() => new RTCPeerConnection({iceServers: %1}));"
        " const gathered = peers.map(pc => new Promise(function (done) {"
        " pc.addEventListener('icecandidate', e => { if (!e.candidate) done(); }); }));"
        " peers[0].addEventListener('icecandidate', e => { if (e.candidate)"
        " peers[1].addIceCandidate(e.candidate); });"
        " peers[0].createDataChannel('out');"
        " await peers[0].setLocalDescription(await peers[0].createOffer());"
        " await peers[1].setRemoteDescription(peers[0].localDescription);"
        " await peers[1].setLocalDescription(await peers[1].createAnswer());"
        " await peers[0].setRemoteDescription(peers[1].localDescription);"
        " return await Promise.race([Promise.all(gathered).then(() => 'gathered'), late()]);"_s
            .arg(servers)
            .replace(u"{tcp}"_s, QString::number(server.tcpPort()))
            .replace(u"{udp}"_s, QString::number(server.udpPort()));
    const QString ran = run(script, world);
    QVERIFY2(ran == u"gathered"_s || ran == u"late"_s, qPrintable(ran));
    const auto during = UdpSocketsOfTheProgram();
    HtmlViewTester::evaluateIn(world, m_view, u"window.__peers.forEach(pc => pc.close()); true"_s);
    // The connections' own sockets go with them.
    const auto anyAddress = [](const QByteArray& address) {
        return address.left(address.indexOf(':')).count('0') == address.indexOf(':');
    };
    TestGuard::Until([&] {
        const auto now = UdpSocketsOfTheProgram();
        for (auto it = during.cbegin(); it != during.cend(); ++it)
            if (!before.contains(it.key()) && anyAddress(it.value()) && now.contains(it.key()))
                return false;
        return true;
    });
    // Every other socket the program holds now it held before any page, but
    // this row's server.
    const QByteArray own =
        "0100007F:" + QByteArray::number(server.udpPort(), 16).rightJustified(4, '0').toUpper();
    const auto after = UdpSocketsOfTheProgram();
    QStringList kept;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!m_udpAtStart.contains(it.key()) && it.value() != own)
            kept << QString::fromLatin1(it.value());
    QVERIFY2(kept.isEmpty(), qPrintable(u"UDP sockets kept on "_s + kept.join(u", "_s)));
    for (const QString& line : server.log())
        QVERIFY2(line.startsWith(u"proxy"_s), qPrintable(server.log().join(u"; "_s)));
}

// A page that sends the view elsewhere stays where it is: nothing arrives.
void TestPageReach::navigationStaysInThePage()
{
    if (skipsWithoutTheProxy()) return;
    LoopbackServer server(&m_proxy);
    QCOMPARE(run(u"return 'loaded';"_s), u"loaded"_s);
    HtmlViewTester::evaluate(
        m_view, u"location.href = 'http://127.0.0.1:%1/away'; true"_s.arg(server.tcpPort()));
    Spin::until([] { return false; }, 1500);
    QVERIFY2(server.log().isEmpty(), qPrintable(server.log().join(u"; "_s)));
    QCOMPARE(m_view->url().toLocalFile(), m_pages + u"/page.htm"_s);
}

QUILLON_TEST_ENTRY(TestPageReach, argc, argv)
{
    // As the program does before its web engine starts.
    LocalFileGuard::PrepareProcess();
    QUILLON_TEST_MAIN_BODY(TestPageReach, QTEST_MAIN_SETUP())
}
#include "tst_pagereach.moc"
