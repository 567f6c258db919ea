#include "HttpSession.h"

#include <QNetworkProxy>
#include <QSslSocket>

namespace {

// What one read takes from the socket, and what the socket may hold unread.
constexpr qint64 kReadPiece = 16 * 1024;
// A chunk's size line (a size and perhaps extensions).
constexpr qsizetype kMaxChunkLineBytes = 1024;

bool isWebScheme(const QString& scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// "HTTP/1.x nnn" and perhaps a reason: the status, or 0.
int parseStatusLine(const QByteArray& line)
{
    if (line.size() < 12 || !line.startsWith("HTTP/1.") || line[8] != ' ') return 0;
    if (line.size() > 12 && line[12] != ' ') return 0;
    int status = 0;
    for (int i = 9; i < 12; ++i) {
        if (line[i] < '0' || line[i] > '9') return 0;
        status = status * 10 + (line[i] - '0');
    }
    return status >= 100 ? status : 0;
}

}  // namespace

HttpSession::HttpSession(QByteArray userAgent, QObject* parent)
    : HttpSession(std::move(userAgent), HttpProxy::fromEnvironment(), parent)
{
}

HttpSession::HttpSession(QByteArray userAgent, HttpProxy proxy, QObject* parent)
    : QObject(parent), m_userAgent(std::move(userAgent)), m_proxy(std::move(proxy))
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] { Finish(Ending::Broken); });
}

HttpSession::~HttpSession()
{
    Abort();
}

void HttpSession::Get(const QUrl& url, Headers headers, Done done)
{
    Abort();
    m_headers = std::move(headers);
    m_done = std::move(done);
    m_nRedirects = 0;
    m_deadline.start(m_nDeadlineMs);
    if (!isWebScheme(url.scheme()) || url.host().isEmpty() || !Connect(url)) {
        // Still later, as for every other ending; an abort before then cancels it.
        m_deadline.start(0);
    }
}

void HttpSession::Abort()
{
    m_deadline.stop();
    DropSocket();
    m_done = nullptr;
}

bool HttpSession::Connect(const QUrl& url)
{
    m_url = url;
    m_route = m_proxy.routeFor(url);
    if (m_route.kind == HttpProxy::Route::Unusable) return false;
    const bool direct = m_route.kind == HttpProxy::Route::Direct;

    QSslSocket* secure = url.scheme() == QLatin1String("https") ? new QSslSocket(this) : nullptr;
    m_socket = secure ? secure : new QTcpSocket(this);
    // The proxy, if any, is the one the route names: the sockets look up none.
    m_socket->setProxy(QNetworkProxy::NoProxy);
    m_socket->setReadBufferSize(4 * kReadPiece);
    if (!secure) {
        connect(m_socket, &QTcpSocket::connected, this, &HttpSession::SendRequest);
    } else {
        connect(secure, &QSslSocket::encrypted, this, &HttpSession::SendRequest);
        if (!direct) connect(secure, &QTcpSocket::connected, this, &HttpSession::OpenTunnel);
    }
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpSession::OnReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &HttpSession::OnClosed);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &HttpSession::OnClosed);
    if (!direct)
        m_socket->connectToHost(m_route.host, m_route.port);
    else if (secure)
        secure->connectToHostEncrypted(url.host(), quint16(url.port(443)));
    else
        m_socket->connectToHost(url.host(), quint16(url.port(80)));
    return true;
}

void HttpSession::OpenTunnel()
{
    if (!m_socket) return;
    QByteArray host = m_url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) host = '[' + host + ']';  // an IPv6 address
    const QByteArray target = host + ':' + QByteArray::number(m_url.port(443));
    QByteArray request = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n";
    if (!m_route.authorization.isEmpty())
        request += "Proxy-Authorization: " + m_route.authorization + "\r\n";
    request += "User-Agent: " + m_userAgent + "\r\n\r\n";
    m_bTunnelling = true;
    m_socket->write(request);
}

void HttpSession::SendRequest()
{
    if (!m_socket) return;
    const QByteArray authority =
        m_url.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toLatin1();
    QByteArray path = m_url.path(QUrl::FullyEncoded).toLatin1();
    if (path.isEmpty()) path = "/";
    if (m_url.hasQuery()) path += '?' + m_url.query(QUrl::FullyEncoded).toLatin1();
    // A proxy is asked for the whole address; through a tunnel the server
    // is asked itself.
    const bool viaProxy =
        m_route.kind == HttpProxy::Route::Proxy && m_url.scheme() == QLatin1String("http");
    if (viaProxy) path = "http://" + authority + path;
    QByteArray request = "GET " + path + " HTTP/1.1\r\nHost: " + authority + "\r\n";
    if (viaProxy && !m_route.authorization.isEmpty())
        request += "Proxy-Authorization: " + m_route.authorization + "\r\n";
    for (const auto& [name, value] : m_headers) request += name + ": " + value + "\r\n";
    request += "User-Agent: " + m_userAgent + "\r\nConnection: close\r\n\r\n";
    m_socket->write(request);
}

void HttpSession::OnReadyRead()
{
    while (m_socket && m_socket->bytesAvailable() > 0) {
        m_in += m_socket->read(kReadPiece);
        if (m_bTunnelling) {
            if (!ParseTunnelAnswer()) return;
            continue;
        }
        if (m_nStatus == 0 && !ParseHead()) return;
        if (m_nStatus != 0 && !ParseBody()) return;
    }
}

void HttpSession::OnClosed()
{
    if (!m_socket) return;
    // What came before the end is read first.
    OnReadyRead();
    if (!m_socket) return;
    // Without a length the body runs to the end of the connection.
    const bool toTheEnd = m_nStatus != 0 && !m_bChunked && m_nContentLength < 0;
    Finish(toTheEnd ? Ending::Whole : Ending::Broken);
}

int HttpSession::TakeHead(QList<QByteArray>& lines)
{
    int status = 0;
    do {
        // A head ends with an empty line (CR LF, or a bare LF).
        qsizetype end = m_in.indexOf("\r\n\r\n");
        if (end >= 0) end += 4;
        const qsizetype bare = m_in.indexOf("\n\n");
        if (bare >= 0 && (end < 0 || bare + 2 < end)) end = bare + 2;
        // One cap for all the heads of the connection, interim ones and a
        // proxy's included.
        const qsizetype room = kMaxHeadBytes - m_nHeadBytes;
        if (end < 0 && m_in.size() <= room) return 0;
        if (end < 0 || end > room) return -1;
        m_nHeadBytes += end;
        lines = m_in.left(end).split('\n');
        m_in.remove(0, end);
        status = parseStatusLine(lines[0].trimmed());
        if (status == 0) return -1;
        // An interim answer (100 Continue, 103 Early Hints) comes before the
        // answer and says nothing of it; a switch of protocols, never asked
        // for, ends the exchange.
    } while (status < 200 && status != 101);
    return status;
}

bool HttpSession::ParseTunnelAnswer()
{
    QList<QByteArray> lines;
    const int status = TakeHead(lines);
    if (status == 0) return true;
    // Only a success opens the tunnel, and nothing comes through it before
    // the handshake, which the client begins.
    auto* secure = qobject_cast<QSslSocket*>(m_socket);
    if (status < 200 || status >= 300 || !m_in.isEmpty() || !secure) {
        Finish(Ending::Broken);
        return false;
    }
    m_bTunnelling = false;
    secure->setPeerVerifyName(m_url.host());
    secure->startClientEncryption();
    return false;
}

bool HttpSession::ParseHead()
{
    QList<QByteArray> lines;
    const int status = TakeHead(lines);
    if (status == 0) return true;
    if (status < 0) {
        Finish(Ending::Broken);
        return false;
    }

    QByteArray location;
    for (const QByteArray& line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            bool ok = false;
            const qint64 length = value.toLongLong(&ok);
            if (!ok || length < 0 || (m_nContentLength >= 0 && length != m_nContentLength)) {
                Finish(Ending::Broken);
                return false;
            }
            m_nContentLength = length;
        } else if (name == "transfer-encoding") {
            m_bChunked = value.toLower().contains("chunked");
        } else if (name == "location") {
            location = value;
        }
    }
    m_nStatus = status;
    if (m_bChunked) m_nContentLength = -1;

    const bool redirect =
        status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    if (redirect && !location.isEmpty()) {
        FollowRedirect(location);
        return false;
    }
    if (status == 101 || status == 204 || status == 304) {
        Finish(Ending::Whole);
        return false;
    }
    return true;
}

bool HttpSession::ParseBody()
{
    if (m_bChunked) return TakeChunks();
    qsizetype take = m_in.size();
    if (m_nContentLength >= 0) take = qMin<qint64>(take, m_nContentLength - m_body.size());
    if (!TakeBody(take)) return false;
    if (m_nContentLength >= 0 && m_body.size() == m_nContentLength) {
        Finish(Ending::Whole);
        return false;
    }
    return true;
}

bool HttpSession::TakeChunks()
{
    while (!m_in.isEmpty()) {
        if (m_nChunkLeft < 0) {
            // The size line, hexadecimal, perhaps with extensions after ';'.
            const qsizetype lineEnd = m_in.indexOf('\n');
            if (lineEnd < 0) {
                if (m_in.size() <= kMaxChunkLineBytes) return true;
                Finish(Ending::Broken);
                return false;
            }
            QByteArray line = m_in.left(lineEnd);
            m_in.remove(0, lineEnd + 1);
            const qsizetype extension = line.indexOf(';');
            if (extension >= 0) line.truncate(extension);
            bool ok = false;
            const qint64 size = line.trimmed().toLongLong(&ok, 16);
            if (lineEnd > kMaxChunkLineBytes || !ok || size < 0) {
                Finish(Ending::Broken);
                return false;
            }
            if (size == 0) {  // the last chunk; trailers are not needed
                Finish(Ending::Whole);
                return false;
            }
            m_nChunkLeft = size;
        } else if (m_nChunkLeft > 0) {
            const qsizetype take = qMin<qint64>(m_in.size(), m_nChunkLeft);
            if (!TakeBody(take)) return false;
            m_nChunkLeft -= take;
        } else {
            // The line end after a chunk's data.
            if (m_in == "\r") return true;
            if (!m_in.startsWith("\r\n") && !m_in.startsWith('\n')) {
                Finish(Ending::Broken);
                return false;
            }
            m_in.remove(0, m_in.startsWith('\n') ? 1 : 2);
            m_nChunkLeft = -1;
        }
    }
    return true;
}

bool HttpSession::TakeBody(qsizetype take)
{
    const qsizetype room = kMaxBodyBytes - m_body.size();
    m_body += m_in.left(qMin(take, room));
    m_in.remove(0, take);
    if (take <= room) return true;
    Finish(Ending::Capped);
    return false;
}

void HttpSession::FollowRedirect(const QByteArray& location)
{
    const QUrl next = m_url.resolved(QUrl::fromEncoded(location, QUrl::StrictMode));
    const QString scheme = next.scheme().toLower();
    const bool followed =
        m_nRedirects < kMaxRedirects && next.isValid() && isWebScheme(scheme) &&
        !next.host().isEmpty() &&
        !(m_url.scheme() == QLatin1String("https") && scheme != QLatin1String("https"));
    if (!followed) {
        // The redirect is the answer; its body is not needed.
        Finish(Ending::Whole);
        return;
    }
    ++m_nRedirects;
    DropSocket();
    if (!Connect(next)) Finish(Ending::Broken);
}

void HttpSession::Finish(Ending ending)
{
    const Answer answer{m_nStatus, m_body, ending};
    m_deadline.stop();
    DropSocket();
    const Done done = std::move(m_done);
    m_done = nullptr;
    if (done) done(answer);
}

void HttpSession::DropSocket()
{
    // What the connection brought goes with it.
    m_in.clear();
    m_bTunnelling = false;
    m_nHeadBytes = 0;
    m_nStatus = 0;
    m_nContentLength = -1;
    m_bChunked = false;
    m_nChunkLeft = -1;
    m_body.clear();
    if (!m_socket) return;
    QTcpSocket* socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    // Later: this may run inside one of the socket's own signals.
    socket->deleteLater();
}
