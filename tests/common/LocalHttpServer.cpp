/*
 * Answers HTTP requests from a table of prepared replies, with one thread that accepts connections
 * and one more for each connection. Connection cuts request heads out of the byte stream, logs
 * them, looks up the path and hands the reply to SendReply. FMutex guards the replies, the logs,
 * the socket list and the stop flag, which the caller's thread shares with the server's. Stop sets
 * the flag and wakes the blocked threads, then joins them before it closes the listening socket
 * and the pipe.
 */
#include "tests/common/LocalHttpServer.h"

#include <QFile>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

bool SendAll(int socket, const char *data, size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a connection the client has closed into an error; without
        // it SIGPIPE could end the whole test process.
        const ssize_t n = ::send(socket, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool SendAll(int socket, const QByteArray &bytes) { return SendAll(socket, bytes.constData(), size_t(bytes.size())); }

const char *Reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

TLocalHttpServer::TLocalHttpServer() = default;

TLocalHttpServer::~TLocalHttpServer() { Stop(); }

bool TLocalHttpServer::Start()
{
    FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FListen < 0)
        return false;
    const int on = 1;
    ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, so test runs side by side do not collide;
    // getsockname then tells which one it was.
    address.sin_port = 0;
    if (::bind(FListen, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(FListen, 64) != 0)
        return false;
    socklen_t length = sizeof address;
    ::getsockname(FListen, reinterpret_cast<sockaddr *>(&address), &length);
    FPort = ntohs(address.sin_port);
    if (::pipe2(FWake, O_CLOEXEC) != 0)
        return false;
    FAcceptor = std::thread([this] { AcceptLoop(); });
    return true;
}

void TLocalHttpServer::Stop()
{
    if (FListen < 0)
        return;
    {
        std::lock_guard lock(FMutex);
        // Set under the mutex that AcceptLoop holds while it adds a socket: a connection is either
        // in the list and shut down here, or AcceptLoop sees the flag and closes it.
        FStopping = true;
        for (int s : FSockets)
            ::shutdown(s, SHUT_RDWR);
    }
    FStopped.notify_all();
    if (FWake[1] >= 0)
        (void)!::write(FWake[1], "x", 1);
    if (FAcceptor.joinable())
        FAcceptor.join();
    // Joined without the mutex, which each connection thread needs to finish. The accepting thread
    // has ended, so no thread can be added meanwhile.
    for (std::thread &t : FThreads)
        t.join();
    FThreads.clear();
    ::close(FListen);
    FListen = -1;
    for (int &fd : FWake)
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
}

QString TLocalHttpServer::BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(FPort); }

void TLocalHttpServer::Serve(const QByteArray &path, const TLocalReply &reply)
{
    std::lock_guard lock(FMutex);
    FReplies[path] = reply;
}

QStringList TLocalHttpServer::RequestedPaths() const
{
    std::lock_guard lock(FMutex);
    return FPaths;
}

QList<QByteArray> TLocalHttpServer::RequestHeads() const
{
    std::lock_guard lock(FMutex);
    return FHeads;
}

int TLocalHttpServer::ConnectionCount() const
{
    std::lock_guard lock(FMutex);
    return FConnections;
}

void TLocalHttpServer::AcceptLoop()
{
    for (;;) {
        pollfd fds[2] = {{FListen, POLLIN, 0}, {FWake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno == EINTR)
            continue;
        // The byte Stop writes into the pipe ends the loop; poll has no timeout and would
        // otherwise sleep on while no client connects.
        if (fds[1].revents)
            return;
        const int socket = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        std::lock_guard lock(FMutex);
        if (FStopping) {
            ::close(socket);
            return;
        }
        FSockets.push_back(socket);
        ++FConnections;
        FThreads.emplace_back([this, socket] { Connection(socket); });
    }
}

void TLocalHttpServer::WaitForStop()
{
    std::unique_lock lock(FMutex);
    // The flag is tested before waiting, so a reply that stalls after Stop has signalled returns
    // at once.
    FStopped.wait(lock, [this] { return FStopping; });
}

void TLocalHttpServer::Connection(int socket)
{
    // Bytes received but not yet used: when two requests arrive together, the second stays here
    // for the next turn.
    QByteArray pending;
    bool keepAlive = true;
    while (keepAlive) {
        int end;
        while ((end = pending.indexOf("\r\n\r\n")) < 0) {
            char buffer[4096];
            const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
            // recv gives 0 once the client closes or Stop shuts the socket down; a head still
            // unfinished after more than 64 KB also ends the connection.
            if (n <= 0 || pending.size() > 64 * 1024) {
                keepAlive = false;
                break;
            }
            pending.append(buffer, n);
        }
        if (!keepAlive)
            break;
        const QByteArray head = pending.left(end);
        pending.remove(0, end + 4);
        const QList<QByteArray> words = head.left(head.indexOf("\r\n")).split(' ');
        const QByteArray path = words.size() >= 2 ? words[1] : QByteArray();
        TLocalReply reply{404, "not here"};
        {
            std::lock_guard lock(FMutex);
            FPaths.append(QString::fromUtf8(path));
            FHeads.append(head);
            // Copied under the lock, so that sending, which may stall until Stop, runs without it.
            if (auto it = FReplies.find(path); it != FReplies.end())
                reply = it->second;
        }
        if (!SendReply(socket, reply, keepAlive))
            break;
    }
    ::shutdown(socket, SHUT_RDWR);
    std::lock_guard lock(FMutex);
    // Removed and closed under one lock, so that Stop cannot shut down a descriptor number the
    // system has since given to something else.
    FSockets.erase(std::remove(FSockets.begin(), FSockets.end(), socket), FSockets.end());
    ::close(socket);
}

// False ends the connection at once. A reply whose end is marked by closing, as with NoLength,
// returns true but clears keepAlive, which ends Connection's loop too.
bool TLocalHttpServer::SendReply(int socket, const TLocalReply &reply, bool &keepAlive)
{
    if (reply.Mode == TLocalReply::StallHeaders) {
        WaitForStop();
        keepAlive = false;
        return false;
    }
    int file = -1;
    qint64 size = reply.Body.size();
    if (!reply.File.isEmpty()) {
        file = ::open(QFile::encodeName(reply.File).constData(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (file < 0 || ::fstat(file, &info) != 0)
            return false;
        size = info.st_size;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.Status) + ' ' + Reason(reply.Status) + "\r\n";
    head += "Content-Type: " + reply.ContentType + "\r\n";
    if (!reply.Location.isEmpty())
        head += "Location: " + reply.Location + "\r\n";
    switch (reply.Mode) {
    case TLocalReply::NoLength:
        head += "Connection: close\r\n";
        keepAlive = false;
        break;
    case TLocalReply::Chunked:
        head += "Transfer-Encoding: chunked\r\n";
        break;
    default:
        head += "Content-Length: " + QByteArray::number(size) + "\r\n";
        break;
    }
    head += "\r\n";

    if (reply.Mode == TLocalReply::Chunked) {
        bool ok = SendAll(socket, head);
        // A body of 2500 bytes goes out in pieces of 1000, 1000 and 500, with the sizes in
        // hexadecimal: 3e8, 3e8 and 1f4. The chunk of size 0 then ends it.
        for (qint64 at = 0; ok && at < size; at += 1000) {
            const QByteArray piece = reply.Body.mid(at, 1000);
            ok = SendAll(socket, QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
        }
        return ok && SendAll(socket, QByteArrayLiteral("0\r\n\r\n"));
    }
    if (reply.Mode == TLocalReply::StallBody || reply.Mode == TLocalReply::DropMidBody) {
        keepAlive = false;
        // Content-Length still gives the full size: for a 10-byte body it says 10 and 5 bytes
        // follow, so the client can tell that the rest is missing.
        if (!SendAll(socket, head + reply.Body.left(reply.Body.size() / 2)))
            return false;
        if (reply.Mode == TLocalReply::StallBody)
            WaitForStop();
        return false;
    }
    if (reply.Mode == TLocalReply::Excess) {
        // One write, so that the client reads the surplus together with the body's end.
        keepAlive = false;
        SendAll(socket, head + reply.Body + QByteArray(reply.ExtraBytes, 'x'));
        return false;
    }
    if (reply.Mode == TLocalReply::ExcessKeepOpen) {
        // As most servers write: the head first, then the body (here with its surplus), and
        // the connection stays open for the next request.
        return SendAll(socket, head) && SendAll(socket, reply.Body + QByteArray(reply.ExtraBytes, 'x'));
    }
    if (file >= 0) {
        bool ok = SendAll(socket, head);
        off_t offset = 0;
        while (ok && offset < size) {
            const ssize_t n = ::sendfile(socket, file, &offset, size_t(size - offset));
            if (n < 0 && errno == EINTR)
                continue;
            // sendfile gives 0 when the file has become shorter than the announced size; counting
            // that as a failure also keeps the loop from running forever.
            ok = n > 0;
        }
        ::close(file);
        return ok;
    }
    return SendAll(socket, head + reply.Body);
}
