#pragma once
// A small HTTP/1.1 server on 127.0.0.1 and a free port, for tests and benchmarks that must
// never reach the network. Each path gets a reply; a reply can also misbehave on purpose
// (no Content-Length, chunked, stall, drop the connection, send more than announced).
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct TLocalReply {
    enum TMode {
        Normal,         // Content-Length and the body
        NoLength,       // no Content-Length; the body ends when the connection closes
        Chunked,        // Transfer-Encoding: chunked
        StallHeaders,   // nothing at all is sent until the server stops
        StallBody,      // headers and half the body, then nothing until the server stops
        DropMidBody,    // headers and half the body, then the connection closes
        Excess,         // the body and ExtraBytes more than the Content-Length says
        ExcessKeepOpen, // the same, the head and the body in separate writes, the connection kept
    };
    TLocalReply() = default;
    TLocalReply(int status, const QByteArray &body) : Status(status), Body(body) {}

    int Status = 200;
    QByteArray Body;
    QString File;              // served from this file instead of Body (sendfile)
    TMode Mode = Normal;
    QByteArray Location;       // a redirect's target
    int ExtraBytes = 100;
    QByteArray ContentType = "application/octet-stream";
};

class TLocalHttpServer {
public:
    TLocalHttpServer();
    ~TLocalHttpServer();
    TLocalHttpServer(const TLocalHttpServer &) = delete;
    TLocalHttpServer &operator=(const TLocalHttpServer &) = delete;

    bool Start();
    void Stop();
    int Port() const { return FPort; }
    // "http://127.0.0.1:<port>/"
    QString BaseUrl() const;

    // The reply to a request for exactly this path (with its leading '/').
    void Serve(const QByteArray &path, const TLocalReply &reply);
    void Serve(const QByteArray &path, const QByteArray &body) { Serve(path, TLocalReply{200, body}); }
    // Every path without a reply of its own gets 404.

    // The request lines' paths and the full request heads, in arrival order.
    QStringList RequestedPaths() const;
    QList<QByteArray> RequestHeads() const;
    // Connections accepted so far.
    int ConnectionCount() const;

private:
    void AcceptLoop();
    void Connection(int socket);
    bool SendReply(int socket, const TLocalReply &reply, bool &keepAlive);
    void WaitForStop();

    int FListen = -1;
    int FPort = 0;
    int FWake[2] = {-1, -1};
    bool FStopping = false;
    mutable std::mutex FMutex;
    std::condition_variable FStopped;
    std::map<QByteArray, TLocalReply> FReplies;
    QStringList FPaths;
    QList<QByteArray> FHeads;
    std::vector<int> FSockets;
    int FConnections = 0;
    std::vector<std::thread> FThreads;
    std::thread FAcceptor;
};
