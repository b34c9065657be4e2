/*
 * Fetches files and texts from the publishers' servers one transfer at a time, and fills the tree
 * in which templates are picked. Download runs its request on a TDownloadThread while a local
 * event loop serves the program, so it looks synchronous to its caller but lets other handlers
 * run. Progress goes from the worker through PostProgress to DeliverProgress, where the callback
 * may ask to cancel. LoadPublishers builds the top nodes, ConnectPublisher turns one into the base
 * address that Download puts before its paths, and CollectSelected gathers what was marked.
 */
#include "exchange/DownloadManager.h"

#include "exchange/TemplateCatalogue.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/IniFile.h"
#include "platform/rt/Paths.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>

#include <cstdio>

void SplitUrl(const QString &address, QString &host, QString &path)
{
    QString rest = address;
    if (rest.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        rest.remove(0, 7);
    else if (rest.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        rest.remove(0, 8);
    const int slash = rest.indexOf(u'/');
    // Without a slash there is no host, even if the text looks like one: "host" gives an empty
    // host and the path "host", while "host/a/b" gives "host" and "/a/b". Callers treat an empty
    // host as no address.
    if (slash < 0) {
        host.clear();
        path = rest;
        return;
    }
    host = rest.left(slash);
    path = rest.mid(slash);
}

QString FetchAddress(const QString &baseAddress, const QString &path)
{
    const bool hasScheme = baseAddress.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                           baseAddress.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    return (hasScheme || baseAddress.contains(QLatin1String("://")) ? baseAddress : QStringLiteral("http://") + baseAddress) + path;
}

QString LowerOutsideEscapes(const QString &path)
{
    QString lowered = path.toLower();
    if (lowered.size() != path.size())
        return lowered;   // a letter lowered to two code units: no escapes to keep apart
    // The hex digits of a percent escape keep their case (upper case, as addresses write them).
    for (qsizetype i = 0; i + 2 < path.size(); ++i)
        if (path[i] == u'%') {
            lowered[i + 1] = path[i + 1];
            lowered[i + 2] = path[i + 2];
            i += 2;
        }
    return lowered;
}

// --- TDownloadThread ------------------------------------------------------------------------

TDownloadThread::TDownloadThread(TDownloadManager &manager, THttpRequest request)
    : FManager(manager), FRequest(std::move(request))
{
}

void TDownloadThread::run()
{
    try {
        // Queued before the request starts, so the callback hears of the transfer ahead of its
        // first byte counts.
        FManager.PostProgress(0, 0, true);
        Outcome = FManager.FSession.Get(
            FRequest, [this](qint64 total, qint64 done) { FManager.PostProgress(total, done, false); }, FManager.FCancel);
        // A negative length is stored as 0.
        ContentLength = std::max<qint64>(Outcome.ContentLength, 0);
    } catch (const std::exception &e) {
        // Nothing leaves the worker: the transfer ends as failed.
        Outcome.Status = THttpOutcome::Failed;
        Outcome.ErrorText = QString::fromLocal8Bit(e.what());
    }
}

// --- TDownloadManager -----------------------------------------------------------------------

TDownloadManager::TDownloadManager(TDownloadProgressView &view, TDownloadProgressCallback callback)
    : FView(view), FCallback(std::move(callback))
{
}

TDownloadManager::~TDownloadManager() { CloseHandles(); }

void TDownloadManager::CloseHandles()
{
    if (FRunning)
        Cancel();
    FConnectionHost.clear();
    // While the worker runs, the session is in its hands. The connections are then only marked for
    // dropping, and Download closes them once the thread has ended.
    if (FRunning)
        FDropConnections = true;
    else
        FSession.CloseConnections();
}

bool TDownloadManager::Connect(const QString &host)
{
    // An empty host changes nothing here, so callers that want to leave the old one clear
    // FConnectionHost first.
    if (!host.isEmpty())
        FConnectionHost = host;
    return IsConnected();
}

void TDownloadManager::SetBaseAddress(const QString &address, bool addSlash)
{
    // With addSlash, "host" becomes "host/", which SplitUrl needs to find a host in it. An empty
    // address stays empty and does not turn into "/".
    FBaseAddress = !addSlash || address.isEmpty() || address.endsWith(u'/') ? address : address + u'/';
}

void TDownloadManager::PostProgress(qint64 total, qint64 done, bool timerOn)
{
    // Called on the worker thread. The queued call moves the numbers to the receiver's thread, so
    // the callback and the view are not touched from the worker.
    QMetaObject::invokeMethod(
        &FReceiver, [this, total, done, timerOn] { DeliverProgress(total, done, timerOn); }, Qt::QueuedConnection);
}

void TDownloadManager::DeliverProgress(qint64 total, qint64 done, bool timerOn)
{
    // A call that arrives when no transfer runs is dropped, so a late one cannot cancel anything.
    if (!FRunning || !FCallback)
        return;
    bool cancel = false;
    FCallback(total, done, timerOn, cancel);
    if (cancel)
        Cancel();
}

bool TDownloadManager::Download(QString &path, const QString &targetFile, THttpReplyKind kind, qint64 maxBodySize)
{
    // The event loop below can lead back into this method. The second call is turned away with its
    // path unchanged, because the session, the status and the outcome are shared.
    if (FBusy)
        return false;
    FBusy = true;
    FStatus = 0;
    // Cleared for each transfer, or an earlier cancel would end this one at once.
    FCancel = false;
    const QString lowered = LowerOutsideEscapes(path);
    THttpRequest request;
    request.Url = FetchAddress(FBaseAddress, lowered);
    request.TargetFile = targetFile;
    request.ReplyKind = kind;
    request.StallTimeoutMs = StallTimeoutMs;
    request.MaxBodySize = maxBodySize;

    QString host, hostPath;
    SplitUrl(request.Url, host, hostPath);
    // Connections are kept from one download to the next only while the host stays the same. If
    // the new address has no host, Connect leaves the cleared one empty and the request is not
    // sent.
    if (host != FConnectionHost) {
        FSession.CloseConnections();
        FConnectionHost.clear();
        Connect(host);
    }
    if (!IsConnected()) {
        FLastOutcome = THttpOutcome();
        FLastOutcome.ErrorText = QStringLiteral("no host in %1").arg(request.Url);
    } else {
        TDownloadThread thread(*this, request);
        QEventLoop loop;
        // Connected before the start. The signal comes from the worker and is queued to this
        // thread, so a transfer that ends before exec() is entered still stops the loop.
        QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit);
        FRunning = &thread;
        thread.start();
        loop.exec();   // serves the progress calls, the Stop button and the busy timer
        // The finished signal may come slightly before the thread is really over. Waiting makes it
        // right to read Outcome and to destroy the thread object.
        thread.wait();
        FRunning = nullptr;
        // Progress calls still queued belong to a transfer that has ended.
        QCoreApplication::removePostedEvents(&FReceiver);
        FLastOutcome = std::move(thread.Outcome);
    }
    if (FDropConnections) {
        FSession.CloseConnections();
        FDropConnections = false;
    }
    FStatus = FLastOutcome.Status;
    if (FStatus == THttpOutcome::ConnectionLost) {
        FSession.CloseConnections();
        // Forgetting the host makes the next download connect afresh, even to the same server.
        FConnectionHost.clear();
    }
    if (FStatus != THttpOutcome::Done && FLastOutcome.Error != NetError::Cancelled)
        std::fprintf(stderr, "Tessaro: %s: %s\n", request.Url.toLocal8Bit().constData(),
                     FLastOutcome.ErrorText.toLocal8Bit().constData());
    FView.TimerOn = false;
    FView.Changed();
    // Binary bodies (pictures) stay bytes; only text replies become the path's text.
    path = kind == THttpReplyKind::Text ? QString::fromLatin1(FLastOutcome.Body) : QString();
    FBusy = false;
    return FStatus == THttpOutcome::Done;
}

void TDownloadManager::Cancel()
{
    // The flag is set before the wake-up, so a session that was waiting finds it when it looks.
    FCancel = true;
    FSession.Wakeup();
}

void TDownloadManager::ShowProgress(QString &name, qint64 total, qint64 done)
{
    // Two pairs of numbers are signals and not sizes: 0 and 0 start an item, -1 and -1 end the
    // display and also clear the caller's name.
    if (total == 0 && done == 0) {
        FView.ItemLabel = name;
        FView.ItemBar = 0;
    } else if (total == -1 && done == -1) {
        name.clear();
        FView.ItemLabel.clear();
        FView.TotalBar = 0;
        FView.ItemBar = 0;
        FView.TimerOn = false;
    } else {
        FView.ItemLabel = name + QStringLiteral(": ") + QString::number(done) + QStringLiteral(" / ") + QString::number(total);
        // The added 1 keeps the divisor from being 0 when total is 0. It also holds the bar just
        // short of full: 100 of 200 shows 49, and 200 of 200 shows 99.
        FView.ItemBar = int(std::clamp<qint64>(done * 100 / (total + 1), 0, 100));
    }
    FView.Changed();
}

void TDownloadManager::ShowSize(qint64 bytes)
{
    FView.SizeLabel = QString::number(ShownThousands(bytes)) + u'K';
    FView.Changed();
}

void TDownloadManager::ParsePublishers(const QStringList &values)
{
    FPublishers.clear();
    // Values that cannot be parsed are left out, so FPublishers may be shorter than the list in
    // the settings.
    for (const QString &value : values)
        if (auto hat = ParsePublisher(value))
            FPublishers.push_back(*hat);
}

void TDownloadManager::LoadPublishers(TDownloadTree &tree, const TInetSettings &ini, bool withPartitions)
{
    ParsePublishers(ini.PublisherValues());
    tree.ClearNodes();
    for (const TServerHat &hat : FPublishers) {
        auto info = std::make_unique<TQvDownloadInfo>();
        info->Kind = dkPublisher;
        info->Address = hat.Address;
        info->Status = QStringLiteral("-1");
        info->Caption = hat.Caption;
        TDownloadItem *node = tree.AddNode(nullptr, hat.Caption, std::move(info));
        node->SetImage(0);
        if (withPartitions)
            AddGalleryNodes(tree, node, hat.Address);
        else
            node->SetMarkedHasChildren(true);
    }
    // The first publisher becomes the base address, and with no publishers the base is emptied so
    // that an old one is not used.
    SetBaseAddress(FPublishers.empty() ? QString() : FPublishers.front().Address);
}

void TDownloadManager::AddGalleryNodes(TDownloadTree &tree, TDownloadItem *publisher, const QString &address)
{
    const QString file = FindFileCaseInsensitive(TessaroGlobals().Param.InterfaceFolder + QStringLiteral("FrameParam.ini"));
    if (file.isEmpty())
        return;
    const TIniFile frameParam(file);
    QStringList lines;
    frameParam.ReadSectionValues(QStringLiteral("main_gallery"), lines);
    for (const QString &line : lines) {
        const int eq = line.indexOf(u'=');
        const QString caption = line.left(eq);
        const QString value = line.mid(eq + 1);
        // Only the part before the first semicolon is the folder: "Cards=cards;x" gives the
        // caption "Cards", the folder "cards" and the path "cards/". Lines with an empty or
        // refused folder get no node.
        const QString folder = value.left(value.indexOf(u';') < 0 ? value.size() : value.indexOf(u';'));
        if (folder.isEmpty() || !AcceptRemoteName(folder, QStringLiteral("the partitions of FrameParam.ini")))
            continue;
        auto info = std::make_unique<TQvDownloadInfo>();
        info->Kind = dkPartition;
        info->Name = folder;
        info->Path = folder + u'/';
        info->Caption = caption;
        // The partition carries its publisher's address, as CollectSelected matches nodes by
        // address and not by their parent.
        info->Address = address;
        TDownloadItem *node = tree.AddNode(publisher, caption, std::move(info));
        node->SetMarkedHasChildren(true);
    }
}

bool TDownloadManager::ConnectPublisher(TDownloadTree &, TDownloadItem *node)
{
    const TQvDownloadInfo *info = node ? node->Info() : nullptr;
    if (!info)
        return false;
    SetBaseAddress(info->Address);
    QString host, path;
    SplitUrl(FBaseAddress, host, path);
    // Cleared first, so a refused address leaves no earlier host behind to which requests could
    // still go.
    FConnectionHost.clear();
    // Only a web address with a host is ever connected to; anything else in the settings
    // file is refused here, before a request is made.
    const QString address = FetchAddress(FBaseAddress, QString());
    if (host.isEmpty() || !IsFetchableUrl(address) || !Connect(host)) {
        std::fprintf(stderr, "Tessaro: the publisher address \"%s\" is not a web address\n",
                     info->Address.toLocal8Bit().constData());
        ShowMessage(MessageText(74));
        return false;
    }
    // Pending events are handled here, so other handlers may run before the caller goes on.
    QCoreApplication::processEvents();
    return true;
}

std::vector<TQvDownloadInfo *> TDownloadManager::CollectSelected(const TDownloadTree &tree) const
{
    // Grouped by publisher in publisher order (two lines with one address are one publisher),
    // in tree order within a publisher.
    QStringList addresses;
    for (const TServerHat &hat : FPublishers)
        if (!addresses.contains(hat.Address))
            addresses.append(hat.Address);
    std::vector<TQvDownloadInfo *> list;
    // The tree is walked once per address, which gives the grouping. A selected node whose address
    // is not among the publishers is not collected. The pointers belong to the tree and last only
    // as long as its nodes.
    for (const QString &address : addresses)
        tree.ForEachNode([&](TDownloadItem *node) {
            TQvDownloadInfo *info = node->Info();
            if (info && (info->Kind == dkTemplate || info->Kind == dkMessage) && info->Selected && info->Address == address)
                list.push_back(info);
            return true;
        });
    return list;
}

void TDownloadManager::UpdateSelectionImages(TDownloadTree &tree)
{
    for (int i = 0; i < tree.TopCount(); ++i) {
        TDownloadItem *node = tree.TopNode(i);
        if (node->HasChildren())
            node->SetImage(SelectionState(node));
    }
}

// Works from the bottom up: a node is 1 only if all its children are, so children marked 1, 1 and
// 0 give 0. The result is written into the node's own Selected and image, which overrides what was
// set there before.
int TDownloadManager::SelectionState(TDownloadItem *node)
{
    TQvDownloadInfo *info = node->Info();
    int state = ((info && info->Kind == dkTemplate) || node->rowCount() > 0) ? 1 : 0;
    for (int i = 0; i < node->rowCount(); ++i) {
        TDownloadItem *child = node->ChildNode(i);
        if (child->HasChildren()) {
            // The loop does not stop at the first 0, because the call also refreshes the marks and
            // images of that whole branch.
            if (SelectionState(child) == 0)
                state = 0;
        } else if (!child->Info() || !child->Info()->Selected) {
            state = 0;
        }
    }
    if (info)
        info->Selected = state == 1;
    node->SetImage(state);
    return state;
}

// Drops only what a load found out. Kind, name, address and the selection stay, so the node can be
// loaded again.
void TDownloadManager::ResetNodeInfo(TQvDownloadInfo &info)
{
    info.Size = 0;
    info.PreviewSize = 0;
    info.FailedBatches = 0;
    info.Status.clear();
}

TDownloadItem *TDownloadManager::FindNode(const TDownloadTree &tree, const TQvDownloadInfo *info) const
{
    return info ? tree.NodeOf(info) : nullptr;
}

void TDownloadManager::DeleteNode(TDownloadTree &tree, TDownloadItem *node)
{
    if (!node)
        return;
    // Row numbers count within one parent, so a child has to be removed through its parent and
    // only a top node through the tree.
    if (TDownloadItem *parent = node->ParentNode())
        parent->removeRow(node->row());
    else
        tree.removeRow(node->row());
}
