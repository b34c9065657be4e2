#include "platform/net/HttpSession.h"

#include "platform/rt/SafeFileWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <mutex>

namespace {

using TClock = std::chrono::steady_clock;

// The body arrives in blocks of this size at most; large blocks keep the per-block work
// (rules, file writes, progress) small against the bytes moved.
constexpr long ReceiveBufferSize = 512 * 1024;
constexpr auto ProgressInterval = std::chrono::milliseconds(50);   // 20 updates a second
// A large package is handed to the disk while it arrives, so that the sync before the rename
// does not wait for all of it at once.
constexpr qint64 WriteBackStep = qint64(16) << 20;
constexpr int PollSliceMs = 1000;

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool IsHttps(const QString &url) { return url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive); }

// The state of one hop of a transfer, handed to libcurl's callbacks.
struct TTransfer {
    TTransfer(CURL *easy, const THttpRequest &request, const THttpProgress &progress,
              const std::atomic<bool> &cancel, THttpOutcome &outcome)
        : Easy(easy), Request(request), Progress(progress), Cancel(cancel), Outcome(outcome)
    {
    }

    CURL *Easy;
    const THttpRequest &Request;
    const THttpProgress &Progress;
    const std::atomic<bool> &Cancel;
    THttpOutcome &Outcome;

    bool Started = false;      // the first body bytes (or the end) have been seen
    bool Discard = false;      // the body of a redirect
    bool Excess = false;       // more bytes came than the Content-Length named
    qint64 RawBodyBytes = 0;   // body bytes read from the connection, the surplus included
    int Error = NetError::None;
    QString ErrorText;
    TReplyRules Rules;
    std::unique_ptr<TSafeFileWriter> File;
    qint64 WrittenBack = 0;
    // The thread reports the start itself; updates keep their distance from it.
    TClock::time_point LastProgress = TClock::now();

    void Fail(int error, const QString &text)
    {
        if (Error == NetError::None) {
            Error = error;
            ErrorText = text;
        }
    }

    void StartBody()
    {
        Started = true;
        long code = 0;
        curl_easy_getinfo(Easy, CURLINFO_RESPONSE_CODE, &code);
        Outcome.HttpCode = code;
        char *location = nullptr;
        curl_easy_getinfo(Easy, CURLINFO_REDIRECT_URL, &location);
        if (code >= 300 && code < 400 && location)
            Discard = true;
        curl_off_t length = -1;
        curl_easy_getinfo(Easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (!Discard)
            Outcome.ContentLength = length;
    }

    bool OpenFile()
    {
        const QString target = Request.TargetFile;
        const QString folder = QFileInfo(target).absolutePath();
        if (!QDir().mkpath(folder)) {
            Fail(NetError::WriteFailed, QStringLiteral("cannot create the folder %1").arg(folder));
            return false;
        }
        File = std::make_unique<TSafeFileWriter>(target);
        if (!File->Open()) {
            Fail(NetError::WriteFailed, File->ErrorString());
            File.reset();
            return false;
        }
        return true;
    }

    bool Store(const char *data, qint64 size)
    {
        if (Request.TargetFile.isEmpty()) {
            Outcome.Body.append(data, size);
            return true;
        }
        if (!File && !OpenFile())
            return false;
        if (!File->Write(data, size)) {
            Fail(NetError::WriteFailed, File->ErrorString());
            return false;
        }
        const qint64 written = Outcome.Received + size;
        if (written - WrittenBack >= WriteBackStep && File->Handle() >= 0) {
            ::sync_file_range(File->Handle(), WrittenBack, written - WrittenBack, SYNC_FILE_RANGE_WRITE);
            WrittenBack = written;
        }
        return true;
    }

    void ReportProgress()
    {
        if (!Progress)
            return;
        const auto now = TClock::now();
        if (now - LastProgress < ProgressInterval)
            return;
        LastProgress = now;
        Progress(std::max<qint64>(Outcome.ContentLength, 0), Outcome.Received);
    }

    // false stops the transfer
    bool Take(const char *data, qint64 size)
    {
        if (!Started)
            StartBody();
        if (Discard)
            return true;
        if (Outcome.HttpCode >= 400) {
            Fail(NetError::Protocol, QStringLiteral("the server answered with status %1").arg(Outcome.HttpCode));
            return false;
        }
        if (Cancel.load()) {
            Fail(NetError::Cancelled, QStringLiteral("cancelled"));
            return false;
        }
        const qint64 after = Outcome.Received + size;
        if (after > Request.MaxBodySize) {
            Fail(NetError::Protocol, QStringLiteral("the reply is larger than %1 bytes").arg(Request.MaxBodySize));
            return false;
        }
        if (Outcome.ContentLength >= 0 && after > Outcome.ContentLength) {
            Excess = true;
            Fail(NetError::Protocol, QStringLiteral("the reply is longer than its Content-Length"));
            return false;
        }
        if (Request.ReplyKind == THttpReplyKind::Text && !Rules.Feed(data, size)) {
            Fail(NetError::Protocol, QStringLiteral("the reply reports an error"));
            return false;
        }
        if (!Store(data, size))
            return false;
        Outcome.Received = after;
        ReportProgress();
        return true;
    }
};

size_t OnWrite(char *data, size_t size, size_t count, void *user)
{
    auto &transfer = *static_cast<TTransfer *>(user);
    const size_t bytes = size * count;
    return transfer.Take(data, qint64(bytes)) ? bytes : 0;
}

int OnDebug(CURL *, curl_infotype type, char *, size_t size, void *user)
{
    // The body bytes as they came off the connection, before libcurl cuts them at the
    // Content-Length: a surplus that arrives with the header is counted here, since it never
    // reaches the write callback.
    if (type == CURLINFO_DATA_IN)
        static_cast<TTransfer *>(user)->RawBodyBytes += qint64(size);
    return 0;
}

// Whether bytes wait unread on the handle's last connection: after a reply with a
// Content-Length they are more than the server announced (a server not to trust), and a
// connection holding them would hand them to the next request as the start of its reply.
bool BytesWaitBeyondBody(CURL *easy)
{
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(easy, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK || socket == CURL_SOCKET_BAD)
        return false;
    char byte;
    return ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

int ErrorOfCurl(CURLcode code, bool bodyStarted)
{
    switch (code) {
    case CURLE_OK:
        return NetError::None;
    case CURLE_COULDNT_CONNECT:
        return NetError::CannotConnect;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return NetError::NameNotResolved;
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_OPERATION_TIMEDOUT:
        return NetError::ConnectionAborted;
    case CURLE_RECV_ERROR:
        // Before the reply the request itself failed; within the body a read failed.
        return bodyStarted ? NetError::Protocol : NetError::ConnectionAborted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_USE_SSL_FAILED:
        return NetError::Secure;
    default:
        return NetError::Protocol;
    }
}

} // namespace

bool IsFetchableUrl(const QString &url)
{
    if (!url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) && !IsHttps(url))
        return false;
    for (const QChar c : url)
        if (c.unicode() < 0x21 || c.unicode() == 0x7f)
            return false;
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() && !parsed.host().isEmpty();
}

bool IsRedirectAllowed(const QString &from, const QString &to)
{
    return IsFetchableUrl(to) && !(IsHttps(from) && !IsHttps(to));
}

bool IsConnectionLost(int error)
{
    return error == NetError::Shutdown || error == NetError::NoDirectAccess || error == NetError::CannotConnect ||
           error == NetError::ConnectionAborted;
}

struct THttpSession::TImpl {
    CURLM *Multi = nullptr;
    CURL *Easy = nullptr;
    curl_slist *Headers = nullptr;
    QByteArray HeaderAccept;

    TImpl()
    {
        GlobalInit();
        Multi = curl_multi_init();
        Easy = curl_easy_init();
    }
    ~TImpl()
    {
        if (Easy)
            curl_easy_cleanup(Easy);
        if (Multi)
            curl_multi_cleanup(Multi);
        curl_slist_free_all(Headers);
    }

    void Configure(const THttpRequest &request, const QByteArray &url, TTransfer &transfer)
    {
        curl_easy_reset(Easy);
        curl_easy_setopt(Easy, CURLOPT_URL, url.constData());
        curl_easy_setopt(Easy, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(Easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(Easy, CURLOPT_FOLLOWLOCATION, 0L);   // followed here, with our rules
        curl_easy_setopt(Easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(Easy, CURLOPT_USERAGENT, request.Agent.constData());
        curl_slist_free_all(Headers);
        HeaderAccept = "Accept: " + request.Accept;
        Headers = curl_slist_append(nullptr, HeaderAccept.constData());
        curl_easy_setopt(Easy, CURLOPT_HTTPHEADER, Headers);
        curl_easy_setopt(Easy, CURLOPT_BUFFERSIZE, ReceiveBufferSize);
        curl_easy_setopt(Easy, CURLOPT_CONNECTTIMEOUT_MS, long(request.StallTimeoutMs));
        curl_easy_setopt(Easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.MaxBodySize));
        curl_easy_setopt(Easy, CURLOPT_TCP_KEEPALIVE, 1L);
        curl_easy_setopt(Easy, CURLOPT_WRITEFUNCTION, &OnWrite);
        curl_easy_setopt(Easy, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(Easy, CURLOPT_DEBUGFUNCTION, &OnDebug);
        curl_easy_setopt(Easy, CURLOPT_DEBUGDATA, &transfer);
        curl_easy_setopt(Easy, CURLOPT_VERBOSE, 1L);
    }

    // Runs the configured transfer to its end; the curl result, or our own stop.
    CURLcode Perform(const THttpRequest &request, TTransfer &transfer)
    {
        curl_multi_add_handle(Multi, Easy);
        CURLcode result = CURLE_OK;
        bool ended = false;
        curl_off_t seen = -1;
        auto lastActivity = TClock::now();
        const auto stall = std::chrono::milliseconds(request.StallTimeoutMs);
        for (;;) {
            int running = 0;
            if (curl_multi_perform(Multi, &running) != CURLM_OK) {
                transfer.Fail(NetError::Protocol, QStringLiteral("the transfer could not run"));
                break;
            }
            if (running == 0) {
                int left = 0;
                while (CURLMsg *message = curl_multi_info_read(Multi, &left))
                    if (message->msg == CURLMSG_DONE)
                        result = message->data.result;
                ended = true;
                break;
            }
            if (transfer.Cancel.load()) {
                transfer.Fail(NetError::Cancelled, QStringLiteral("cancelled"));
                break;
            }
            curl_off_t body = 0;
            long header = 0;
            curl_easy_getinfo(Easy, CURLINFO_SIZE_DOWNLOAD_T, &body);
            curl_easy_getinfo(Easy, CURLINFO_HEADER_SIZE, &header);
            const auto now = TClock::now();
            if (body + header != seen) {
                seen = body + header;
                lastActivity = now;
            }
            const auto quiet = now - lastActivity;
            if (quiet >= stall) {
                transfer.Fail(NetError::ConnectionAborted,
                              QStringLiteral("nothing received for %1 ms").arg(request.StallTimeoutMs));
                break;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(stall - quiet).count();
            curl_multi_poll(Multi, nullptr, 0, int(std::clamp<long long>(left, 1, PollSliceMs)), nullptr);
        }
        // libcurl reads no further than the Content-Length, except in the read that brought the
        // header (counted raw by OnDebug); later bytes beyond it wait on the connection. They
        // are looked for while the transfer still holds its connection.
        if (ended && result == CURLE_OK && transfer.Outcome.ContentLength >= 0 &&
            (transfer.RawBodyBytes > transfer.Outcome.ContentLength || BytesWaitBeyondBody(Easy)))
            transfer.Excess = true;
        curl_multi_remove_handle(Multi, Easy);
        if (!ended && result == CURLE_OK)
            result = CURLE_ABORTED_BY_CALLBACK;
        return result;
    }
};

THttpSession::THttpSession() : FImpl(std::make_unique<TImpl>()) {}

THttpSession::~THttpSession() = default;

void THttpSession::Wakeup() { curl_multi_wakeup(FImpl->Multi); }

void THttpSession::CloseConnections()
{
    // A new handle pair forgets every cached connection.
    FImpl = std::make_unique<TImpl>();
}

THttpOutcome THttpSession::Get(const THttpRequest &request, const THttpProgress &progress,
                               const std::atomic<bool> &cancel)
{
    THttpOutcome outcome;
    QString url = request.Url;
    if (!IsFetchableUrl(url)) {
        outcome.Error = NetError::Protocol;
        outcome.ErrorText = QStringLiteral("not an http or https address: %1").arg(url);
        return outcome;
    }
    // Bytes that reached the kept connection after the last reply ended belong to no request.
    if (BytesWaitBeyondBody(FImpl->Easy))
        CloseConnections();
    for (int hop = 0;; ++hop) {
        outcome = THttpOutcome();
        outcome.FinalUrl = url;
        TTransfer transfer(FImpl->Easy, request, progress, cancel, outcome);
        const QByteArray encoded = url.toUtf8();
        FImpl->Configure(request, encoded, transfer);
        const CURLcode result = FImpl->Perform(request, transfer);
        if (!transfer.Started && result == CURLE_OK)
            transfer.StartBody();
        if (transfer.Error == NetError::None && result != CURLE_OK)
            transfer.Fail(ErrorOfCurl(result, transfer.Started), QString::fromUtf8(curl_easy_strerror(result)));
        if (transfer.Error == NetError::None && transfer.Discard) {
            char *location = nullptr;
            curl_easy_getinfo(FImpl->Easy, CURLINFO_REDIRECT_URL, &location);
            const QString next = QString::fromUtf8(location ? location : "");
            if (hop >= request.MaxRedirects)
                transfer.Fail(NetError::Protocol, QStringLiteral("more than %1 redirects").arg(request.MaxRedirects));
            else if (!IsRedirectAllowed(url, next))
                transfer.Fail(NetError::Secure, QStringLiteral("redirect to %1 refused (only http and https, never from https to http)").arg(next));
            else {
                url = next;
                continue;
            }
        }
        if (transfer.Error == NetError::None) {
            if (outcome.HttpCode >= 400)
                transfer.Fail(NetError::Protocol, QStringLiteral("the server answered with status %1").arg(outcome.HttpCode));
            else if (outcome.HttpCode < 200 || outcome.HttpCode >= 300)
                transfer.Fail(NetError::Protocol, QStringLiteral("unexpected status %1").arg(outcome.HttpCode));
            else if (transfer.Excess)
                transfer.Fail(NetError::Protocol, QStringLiteral("the reply is longer than its Content-Length"));
            else if (outcome.ContentLength >= 0 && outcome.Received != outcome.ContentLength)
                transfer.Fail(NetError::Protocol, QStringLiteral("the reply is shorter than its Content-Length"));
            else if (request.ReplyKind == THttpReplyKind::Text && !transfer.Rules.Finish())
                transfer.Fail(NetError::Protocol, QStringLiteral("the reply reports an error"));
            else if (request.ReplyKind == THttpReplyKind::Text && transfer.Rules.SaysNotFound())
                transfer.Fail(NetError::Protocol, QStringLiteral("the reply says not found"));
        }
        if (transfer.Error == NetError::None && transfer.File && !transfer.File->Commit())
            transfer.Fail(NetError::WriteFailed, transfer.File->ErrorString());
        if (transfer.Error != NetError::None) {
            if (transfer.File)
                transfer.File->Cancel();
            // A reply that did not end exactly at its length leaves its connection unusable.
            if (transfer.Excess)
                CloseConnections();
            outcome.Body.clear();
            outcome.Error = transfer.Error;
            outcome.ErrorText = transfer.ErrorText;
            outcome.Status = IsConnectionLost(transfer.Error) ? THttpOutcome::ConnectionLost : THttpOutcome::Failed;
            return outcome;
        }
        transfer.ReportProgress();   // the end, unless an update went out just now
        outcome.Status = THttpOutcome::Done;
        return outcome;
    }
}
