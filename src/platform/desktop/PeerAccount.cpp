#include "PeerAccount.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// One end of a TCP connection as this machine's socket tables show it: the
// address in IPv6's form (an IPv4 one mapped), the port.
struct Endpoint {
    unsigned char address[16];
    unsigned port;
};

bool endpointOf(const sockaddr_storage& socket, Endpoint& out)
{
    memset(&out, 0, sizeof out);
    if (socket.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(socket);
        out.address[10] = out.address[11] = 0xff;
        memcpy(out.address + 12, &in.sin_addr, 4);
        out.port = ntohs(in.sin_port);
        return true;
    }
    if (socket.ss_family == AF_INET6) {
        const auto& in = reinterpret_cast<const sockaddr_in6&>(socket);
        memcpy(out.address, &in.sin6_addr, 16);
        out.port = ntohs(in.sin6_port);
        return true;
    }
    return false;
}

// An address and port of /proc/net/tcp or tcp6: the address's 32-bit words
// in hexadecimal, each as the machine holds it.
bool parseEndpoint(const char* text, Endpoint& out)
{
    memset(&out, 0, sizeof out);
    const char* colon = strchr(text, ':');
    if (!colon) return false;
    const size_t digits = size_t(colon - text);
    if (digits != 8 && digits != 32) return false;
    unsigned char* to = digits == 8 ? out.address + 12 : out.address;
    if (digits == 8) out.address[10] = out.address[11] = 0xff;
    for (size_t word = 0; word < digits / 8; ++word) {
        char part[9] = {};
        memcpy(part, text + word * 8, 8);
        char* end = nullptr;
        const uint32_t value = uint32_t(strtoul(part, &end, 16));
        if (end != part + 8) return false;
        memcpy(to + word * 4, &value, 4);
    }
    char* end = nullptr;
    out.port = unsigned(strtoul(colon + 1, &end, 16));
    return end != colon + 1;
}

// The owner of the socket at `local` connected to `remote` in one of this
// machine's TCP tables; -1 when none is there.
long ownerInTable(const char* table, const Endpoint& local, const Endpoint& remote)
{
    FILE* file = fopen(table, "re");
    if (!file) return -1;
    long owner = -1;
    char line[512];
    for (int count = 0; owner < 0 && count < (1 << 20) && fgets(line, sizeof line, file); ++count) {
        char first[64] = {}, second[64] = {};
        unsigned long uid = 0;
        Endpoint a, b;
        if (sscanf(line, " %*[^:]: %63s %63s %*s %*s %*s %*s %lu", first, second, &uid) == 3 &&
            parseEndpoint(first, a) && parseEndpoint(second, b) && a.port == local.port &&
            b.port == remote.port && !memcmp(a.address, local.address, 16) &&
            !memcmp(b.address, remote.address, 16))
            owner = long(uid);
    }
    fclose(file);
    return owner;
}

}  // namespace

long PeerAccount::of(int fd)
{
    sockaddr_storage self = {}, peer = {};
    socklen_t size = sizeof self;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&self), &size) != 0) return -1;
    if (self.ss_family == AF_UNIX) {
        ucred credentials = {};
        socklen_t length = sizeof credentials;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
            length != sizeof credentials)
            return -1;
        return long(credentials.uid);
    }
    size = sizeof peer;
    Endpoint mine, theirs;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 ||
        !endpointOf(self, mine) || !endpointOf(peer, theirs))
        return -1;
    // An IPv4 connection may end at a socket listening for both (tcp6).
    for (const char* table : {"/proc/net/tcp6", "/proc/net/tcp"})
        if (const long owner = ownerInTable(table, theirs, mine); owner >= 0) return owner;
    return -1;
}
