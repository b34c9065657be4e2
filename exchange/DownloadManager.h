#pragma once
// The transfer controller of the download and publisher-message windows: one resource at a
// time fetched from a publisher's web server on a worker thread (TDownloadThread) while the
// window waits and keeps processing events, plus what both windows share: the publisher list,
// the records of their tree nodes, the progress display and the tick marks of the tree.
//
// The manager and its tree belong to the GUI thread. The worker only runs the transfer; its
// progress reaches the GUI thread as queued calls, at most 20 a second, and the answer of the
// progress callback (cancel) goes back through an atomic flag that the transfer watches.
#include "exchange/DownloadTree.h"
#include "exchange/InetSettings.h"
#include "platform/net/HttpSession.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The progress display a window shows: the manager writes it, the window mirrors it into its
// labels, bars and busy timer when OnChange is called.
struct TDownloadProgressView {
    QString ItemLabel;
    int ItemBar = 0;        // 0..100
    QString SizeLabel;
    int TotalBar = 0;       // 0..100
    bool TimerOn = false;
    std::function<void()> OnChange;
    void Changed() const
    {
        if (OnChange)
            OnChange();
    }
};

// total, done, timer on, and the cancel answer.
using TDownloadProgressCallback = std::function<void(qint64 total, qint64 done, bool timerOn, bool &cancel)>;

// Host and path of an address: "http://" or "https://" (any case) is removed, the host is the
// text before the first '/', the path the rest with its '/'; without '/' the host is empty and
// the whole text is the path.
void SplitUrl(const QString &address, QString &host, QString &path);

class TDownloadManager;

class TDownloadThread : public QThread {
public:
    TDownloadThread(TDownloadManager &manager, THttpRequest request);
    THttpOutcome Outcome;
    qint64 ContentLength = 0;

protected:
    void run() override;

private:
    TDownloadManager &FManager;
    THttpRequest FRequest;
};

class TDownloadManager {
public:
    TDownloadManager(TDownloadProgressView &view, TDownloadProgressCallback callback);
    ~TDownloadManager();
    TDownloadManager(const TDownloadManager &) = delete;
    TDownloadManager &operator=(const TDownloadManager &) = delete;

    // Ends a running transfer as failed and forgets the open connection.
    void CloseHandles();
    // Opens the connection for a host; true while one is open. An empty host only answers
    // whether one is open.
    bool Connect(const QString &host);
    bool IsConnected() const { return !FConnectionHost.isEmpty(); }

    // Fetches base address + path (sent in lower case but for its percent escapes); on return
    // path holds a text body (empty for a target file, a binary body, and when the transfer
    // failed; a binary body kept in memory is LastOutcome().Body, or TakeBody()). A body
    // larger than maxBodySize fails the transfer. True when the transfer is done.
    bool Download(QString &path, const QString &targetFile, THttpReplyKind kind = THttpReplyKind::Text,
                  qint64 maxBodySize = THttpRequest::DefaultMaxBodySize);
    // The body of the last transfer, which the manager then no longer holds.
    QByteArray TakeBody() { return std::exchange(FLastOutcome.Body, QByteArray()); }
    void Cancel();
    bool IsBusy() const { return FBusy; }
    // 0 failed, 1 connection lost, 2 done: the end of the last transfer.
    int Status() const { return FStatus; }
    const THttpOutcome &LastOutcome() const { return FLastOutcome; }

    void ShowProgress(QString &name, qint64 total, qint64 done);
    void ShowSize(qint64 bytes);

    QString BaseAddress() const { return FBaseAddress; }
    // Sets the base address, with '/' appended when missing (unless addSlash is off: the
    // report address ends in its query text).
    void SetBaseAddress(const QString &address, bool addSlash = true);

    void LoadPublishers(TDownloadTree &tree, const TInetSettings &ini, bool withPartitions);
    void AddGalleryNodes(TDownloadTree &tree, TDownloadItem *publisher, const QString &address);
    void ParsePublishers(const QStringList &values);
    static std::optional<TServerHat> ParsePublisher(const QString &value) { return ParsePublisherValue(value); }
    const std::vector<TServerHat> &Publishers() const { return FPublishers; }

    bool ConnectPublisher(TDownloadTree &tree, TDownloadItem *node);
    std::vector<TQvDownloadInfo *> CollectSelected(const TDownloadTree &tree) const;
    void UpdateSelectionImages(TDownloadTree &tree);
    int SelectionState(TDownloadItem *node);
    static void ResetNodeInfo(TQvDownloadInfo &info);
    TDownloadItem *FindNode(const TDownloadTree &tree, const TQvDownloadInfo *info) const;
    void DeleteNode(TDownloadTree &tree, TDownloadItem *node);

    // A transfer that receives nothing for this long fails as a lost connection.
    int StallTimeoutMs = 30000;

private:
    friend class TDownloadThread;
    // Worker side: queued to the GUI thread.
    void PostProgress(qint64 total, qint64 done, bool timerOn);
    void DeliverProgress(qint64 total, qint64 done, bool timerOn);

    TDownloadProgressView &FView;
    TDownloadProgressCallback FCallback;
    THttpSession FSession;
    std::atomic<bool> FCancel{false};
    QObject FReceiver;               // lives on the GUI thread; the target of queued progress
    TDownloadThread *FRunning = nullptr;
    bool FBusy = false;
    bool FDropConnections = false;
    int FStatus = 0;
    THttpOutcome FLastOutcome;
    QString FConnectionHost;
    QString FBaseAddress;
    std::vector<TServerHat> FPublishers;
};

// The path in lower case, the hex digits of its percent escapes as they stand.
QString LowerOutsideEscapes(const QString &path);

// The address a base address names: one without a scheme is taken as http.
QString FetchAddress(const QString &baseAddress, const QString &path);
