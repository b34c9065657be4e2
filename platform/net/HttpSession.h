#pragma once
// HTTP GET over libcurl, one transfer at a time, on the thread that calls Get.
//
// A session keeps one curl handle and its connection cache, so that transfers to the same
// host reuse the connection. Get blocks until the transfer ends; another thread ends it early
// by setting the cancel flag it was given and calling Wakeup, which interrupts the wait at
// once. Progress is reported at most 20 times a second from the calling thread.
//
// What a reply must be to count as done:
// - the final status is below 400; redirects are followed up to MaxRedirects, from http to
//   https but never from https back to http;
// - a body with a Content-Length must arrive whole and not longer (bytes beyond it fail the
//   transfer, and the connection that brought them is never used again); a body without one
//   (chunked, or ended by closing) is accepted; nothing larger than MaxBodySize is taken;
// - something arrives at least every StallTimeoutMs, else the connection counts as lost;
// - text replies also pass TReplyRules (the publishers' servers report a missing file or a
//   script failure in the body of an ordinary reply).
// A body for a target file streams into a temporary file beside it, which replaces the
// target only when the transfer is done; a failed transfer leaves no file behind and an old
// target as it was. An empty body writes nothing.
#include "platform/net/ReplyRules.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

enum class THttpReplyKind { Text, Binary };

// Error codes of a failed transfer, as the exchange windows decide on them.
namespace NetError {
constexpr int None = 0;
constexpr int Timeout = 12002;
constexpr int NameNotResolved = 12007;
constexpr int Shutdown = 12012;
constexpr int NoDirectAccess = 12023;
constexpr int CannotConnect = 12029;
constexpr int ConnectionAborted = 12030;
constexpr int Secure = 12157;
constexpr int Protocol = 12152;   // a reply we refuse: bad status, bad redirect, wrong size
constexpr int Cancelled = 12017;
constexpr int WriteFailed = 12043;
}

struct THttpRequest {
    static constexpr qint64 DefaultMaxBodySize = qint64(256) << 20;

    QString Url;                        // http:// or https:// address
    QString TargetFile;                 // empty: the body is kept in memory
    THttpReplyKind ReplyKind = THttpReplyKind::Text;
    int StallTimeoutMs = 30000;
    qint64 MaxBodySize = DefaultMaxBodySize;
    int MaxRedirects = 5;
    QByteArray Agent = "Template";
    QByteArray Accept = "*.*";
};

struct THttpOutcome {
    enum TStatus { Failed = 0, ConnectionLost = 1, Done = 2 };
    int Status = Failed;
    QByteArray Body;            // memory transfers only
    qint64 ContentLength = -1;  // as announced; -1 when the reply named none
    qint64 Received = 0;        // body bytes taken
    long HttpCode = 0;
    int Error = NetError::None;
    QString ErrorText;          // what went wrong, for logs and tests
    QString FinalUrl;
};

// total is the announced length (0 while unknown), done the bytes received so far.
using THttpProgress = std::function<void(qint64 total, qint64 done)>;

class THttpSession {
public:
    THttpSession();
    ~THttpSession();
    THttpSession(const THttpSession &) = delete;
    THttpSession &operator=(const THttpSession &) = delete;

    THttpOutcome Get(const THttpRequest &request, const THttpProgress &progress,
                     const std::atomic<bool> &cancel);
    // Interrupts the wait of a running Get so that it looks at its cancel flag; any thread.
    void Wakeup();
    // Drops the open connections (the next transfer connects anew). Not while Get runs.
    void CloseConnections();

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// True for the addresses a transfer may fetch: http or https with a host.
bool IsFetchableUrl(const QString &url);
// Whether a redirect from one address to the next may be followed: the next must be
// fetchable, and a secure address never leads to a plain one.
bool IsRedirectAllowed(const QString &from, const QString &to);
// True for the errors that mean the connection to the server is gone: shutdown, no direct
// access, cannot connect, connection aborted (a stalled transfer ends as aborted).
bool IsConnectionLost(int error);
