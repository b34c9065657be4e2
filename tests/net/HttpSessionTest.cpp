// HTTP transfers against a server on 127.0.0.1 that the test starts: what counts as done,
// what is refused, and that a failed transfer leaves no file behind.
#include "platform/net/HttpSession.h"
#include "tests/common/LocalHttpServer.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <thread>

namespace {

// Each byte depends on its position, so that a lost, doubled or swapped piece shows in a
// comparison. The product alone would repeat every 256 bytes; the quotient shifts it: byte 0 is 0,
// while byte 256 is (1792 + 7 * 36 - 7 * 36 + 1) & 0xff = 1.
QByteArray Pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

// googletest builds a new fixture for each test, so no test sees the replies, the kept connections
// or the files of another. Within one test all transfers share the session and the cancel flag.
class HttpSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server is local: a proxy from the environment must not stand between.
        qputenv("no_proxy", "127.0.0.1,localhost");
        qputenv("NO_PROXY", "127.0.0.1,localhost");
        ASSERT_TRUE(Server.Start());
    }

    // The path starts with a slash, which is cut off because the base address already ends in one.
    // Without a target the body comes back in the outcome; with one it goes to that file and the
    // outcome's body stays empty.
    THttpOutcome Get(const QByteArray &path, const QString &target = QString(),
                     THttpReplyKind kind = THttpReplyKind::Binary, int stallMs = 30000)
    {
        THttpRequest request;
        request.Url = Server.BaseUrl() + QString::fromUtf8(path.mid(1));
        request.TargetFile = target;
        request.ReplyKind = kind;
        request.StallTimeoutMs = stallMs;
        return Session.Get(request, {}, Cancel);
    }

    TLocalHttpServer Server;
    THttpSession Session;
    // Atomic because a test sets it from its own thread while a transfer on another is reading it.
    // Nothing sets it back, so later transfers of the same test would be cancelled too.
    std::atomic<bool> Cancel{false};
    TTempFolder Dir;
};

TEST_F(HttpSessionTest, BodiesArriveWholeWithAndWithoutLength)
{
    // The 17 bytes over three megabytes keep the size off any round buffer limit, so the last
    // piece is a partial one.
    const QByteArray body = Pattern(3 * 1024 * 1024 + 17);
    for (TLocalReply::TMode mode : {TLocalReply::Normal, TLocalReply::Chunked, TLocalReply::NoLength}) {
        TLocalReply reply{200, body};
        reply.Mode = mode;
        Server.Serve("/pkg.sha", reply);
        const THttpOutcome memory = Get("/pkg.sha");
        EXPECT_EQ(memory.Status, THttpOutcome::Done) << int(mode) << memory.ErrorText.toStdString();
        EXPECT_EQ(memory.Body, body) << int(mode);
        EXPECT_EQ(memory.Received, body.size());
        // Only the normal reply announces its length; for the other two the length stays unknown
        // and is given as -1, though Received still counts the whole body.
        EXPECT_EQ(memory.ContentLength, mode == TLocalReply::Normal ? body.size() : -1);

        const QString target = Dir.File(QStringLiteral("sub/folder/pkg.sha"));
        const THttpOutcome file = Get("/pkg.sha", target);
        EXPECT_EQ(file.Status, THttpOutcome::Done) << int(mode);
        EXPECT_TRUE(file.Body.isEmpty());
        EXPECT_EQ(Dir.Read(QStringLiteral("sub/folder/pkg.sha")), body) << int(mode);
        // Without this the next mode could pass on the bytes the previous one left behind.
        QFile::remove(target);
    }
}

// Each case runs twice, first onto a file that already has contents and then into memory, since a
// failure must neither touch the old file nor hand out the part of a body that did arrive.
TEST_F(HttpSessionTest, FailuresLeaveNoFileAndKeepTheOldOne)
{
    const QByteArray body = Pattern(200000);
    struct TCase {
        const char *Name;
        TLocalReply Reply;
        // A server that falls silent until the stall timeout gives ConnectionLost, while a
        // connection dropped in the middle of the body gives Failed, like an error status.
        int Status;
    };
    TLocalReply notFound{404, "<html>missing</html>"};
    TLocalReply serverError{500, body};
    TLocalReply emptyError{500, QByteArray()};
    TLocalReply drop{200, body};
    drop.Mode = TLocalReply::DropMidBody;
    TLocalReply excess{200, body.left(1000)};   // one segment: the surplus arrives with the body
    excess.Mode = TLocalReply::Excess;
    TLocalReply stall{200, body};
    stall.Mode = TLocalReply::StallBody;
    TLocalReply silent{200, body};
    silent.Mode = TLocalReply::StallHeaders;
    const TCase cases[] = {
        {"404", notFound, THttpOutcome::Failed},
        {"500", serverError, THttpOutcome::Failed},
        {"500 empty", emptyError, THttpOutcome::Failed},
        {"drop mid-body", drop, THttpOutcome::Failed},
        {"more than announced", excess, THttpOutcome::Failed},
        {"stall in the body", stall, THttpOutcome::ConnectionLost},
        {"stall before the reply", silent, THttpOutcome::ConnectionLost},
    };
    int n = 0;
    for (const TCase &c : cases) {
        const QByteArray path = "/case" + QByteArray::number(++n);
        Server.Serve(path, c.Reply);
        const QString name = QStringLiteral("t%1.sha").arg(n);
        Dir.Write(name, "old contents");
        // The two stalling cases wait out this timeout twice each, about 8 seconds in all; the
        // default of 30 seconds would make it two minutes.
        const THttpOutcome outcome = Get(path, Dir.File(name), THttpReplyKind::Binary, 2000);
        EXPECT_EQ(outcome.Status, c.Status) << c.Name << ": " << outcome.ErrorText.toStdString();
        EXPECT_EQ(Dir.Read(name), "old contents") << c.Name;
        // Every case adds one file and none is removed, so after the third case exactly 3 must be
        // there; a leftover temporary would make it 4.
        EXPECT_EQ(QDir(Dir.Path()).entryList(QDir::Files).size(), n) << c.Name << ": a temporary was left";
        const THttpOutcome memory = Get(path, QString(), THttpReplyKind::Binary, 2000);
        EXPECT_EQ(memory.Status, c.Status) << c.Name;
        EXPECT_TRUE(memory.Body.isEmpty()) << c.Name;
    }
}

TEST_F(HttpSessionTest, RefusedServerIsALostConnection)
{
    // Starting a server and stopping it again yields an address whose port was free a moment ago
    // and where nothing listens now. The fixture's own server is left alone.
    TLocalHttpServer closed;
    ASSERT_TRUE(closed.Start());
    const QString url = closed.BaseUrl() + QStringLiteral("x");
    closed.Stop();
    THttpRequest request;
    request.Url = url;
    const THttpOutcome outcome = Session.Get(request, {}, Cancel);
    EXPECT_EQ(outcome.Status, THttpOutcome::ConnectionLost);
    EXPECT_EQ(outcome.Error, NetError::CannotConnect);
}

TEST_F(HttpSessionTest, RedirectsAreFollowedWithinBounds)
{
    Server.Serve("/final", QByteArray("the package"));
    for (int i = 0; i < 6; ++i) {
        TLocalReply hop{302, QByteArray()};
        // Hop 0 names the goal by its full address, the others name the hop below by path only, so
        // both forms of Location are followed. From /hop4 the way is 3, 2, 1, 0, final: five
        // redirects.
        hop.Location = i == 0 ? Server.BaseUrl().toUtf8() + "final" : "/hop" + QByteArray::number(i - 1);
        Server.Serve("/hop" + QByteArray::number(i), hop);
    }
    const THttpOutcome five = Get("/hop4");   // five redirects
    EXPECT_EQ(five.Status, THttpOutcome::Done) << five.ErrorText.toStdString();
    EXPECT_EQ(five.Body, "the package");
    EXPECT_TRUE(five.FinalUrl.endsWith(QLatin1String("/final")));
    EXPECT_EQ(Get("/hop5").Status, THttpOutcome::Failed);   // six

    TLocalReply elsewhere{301, QByteArray()};
    // One redirect is well within the bound, so it is the scheme that must get this refused.
    elsewhere.Location = "file:///etc/passwd";
    Server.Serve("/file", elsewhere);
    EXPECT_EQ(Get("/file").Status, THttpOutcome::Failed);
}

TEST_F(HttpSessionTest, TextRulesApplyToTextOnly)
{
    // A zero byte before the word ends the search: "Error" at 20 lies behind the zero at 10 and
    // the text is accepted.
    QByteArray zeroThenError(600, 'a');
    zeroThenError[10] = '\0';
    zeroThenError.replace(20, 5, "Error");
    // The word lies whole in a later piece and must be found there, so checking the start of the
    // body is not enough.
    QByteArray errorInSecondPiece(1200, 'a');
    errorInSecondPiece.replace(600, 5, "Error");
    QByteArray errorAcrossPieces(1200, 'a');
    errorAcrossPieces.replace(510, 5, "Error");   // "Err" ends the first piece, "or" starts the next
    struct TCase {
        QByteArray Body;
        bool TextDone;
    } cases[] = {
        {"list line Error here", false},
        {zeroThenError, true},
        {errorInSecondPiece, false},
        {errorAcrossPieces, true},
        {"The requested URL was Not Found on this server", false},
        {"nothing wrong/1/2/3", true},
        {"error in lower case", true},
    };
    int n = 0;
    for (const TCase &c : cases) {
        const QByteArray path = "/text" + QByteArray::number(++n);
        for (TLocalReply::TMode mode : {TLocalReply::Normal, TLocalReply::Chunked}) {
            TLocalReply reply{200, c.Body};
            reply.Mode = mode;
            Server.Serve(path, reply);
            const QString target = Dir.File(QStringLiteral("list%1").arg(n));
            // A refused text must leave no file as well. The same body asked for as Binary then
            // succeeds, which shows that the words in it matter for text alone.
            EXPECT_EQ(Get(path, target, THttpReplyKind::Text).Status == THttpOutcome::Done, c.TextDone) << n;
            EXPECT_EQ(QFileInfo::exists(target), c.TextDone) << n;
            EXPECT_EQ(Get(path, target, THttpReplyKind::Binary).Status, THttpOutcome::Done) << n;
            EXPECT_EQ(Dir.Read(QStringLiteral("list%1").arg(n)), c.Body);
            QFile::remove(target);
        }
    }
}

// An empty reply counts as done but never reaches the target: an existing file keeps its contents
// and a missing one is not created.
TEST_F(HttpSessionTest, EmptyBodyWritesNothing)
{
    Server.Serve("/empty", QByteArray());
    Dir.Write(QStringLiteral("keep.sha"), "old");
    EXPECT_EQ(Get("/empty", Dir.File(QStringLiteral("keep.sha"))).Status, THttpOutcome::Done);
    EXPECT_EQ(Dir.Read(QStringLiteral("keep.sha")), "old");
    EXPECT_EQ(Get("/empty", Dir.File(QStringLiteral("new.sha"))).Status, THttpOutcome::Done);
    EXPECT_FALSE(QFileInfo::exists(Dir.File(QStringLiteral("new.sha"))));
}

TEST_F(HttpSessionTest, SizeBoundRefusesLargerBodies)
{
    const QByteArray body = Pattern(5000);
    // Two of the modes announce no length, so there the bound can only be kept by counting what
    // arrives. It is inclusive: 5000 bytes fail against 4999 and pass against 5000.
    for (TLocalReply::TMode mode : {TLocalReply::Normal, TLocalReply::Chunked, TLocalReply::NoLength}) {
        TLocalReply reply{200, body};
        reply.Mode = mode;
        Server.Serve("/big", reply);
        THttpRequest request;
        request.Url = Server.BaseUrl() + QStringLiteral("big");
        request.MaxBodySize = 4999;
        EXPECT_EQ(Session.Get(request, {}, Cancel).Status, THttpOutcome::Failed) << int(mode);
        request.MaxBodySize = 5000;
        EXPECT_EQ(Session.Get(request, {}, Cancel).Status, THttpOutcome::Done) << int(mode);
    }
}

TEST_F(HttpSessionTest, CancelEndsAStalledTransfer)
{
    TLocalReply silent{200, Pattern(100)};
    silent.Mode = TLocalReply::StallHeaders;
    Server.Serve("/silent", silent);
    // Not atomic: the worker writes it, and it may be read here only after the join.
    THttpOutcome outcome;
    std::atomic<bool> started{false};
    std::thread worker([&] {
        started = true;
        outcome = Get("/silent", Dir.File(QStringLiteral("x.sha")), THttpReplyKind::Binary, 120000);
    });
    // The started flag alone is set before the request goes out. Waiting until the server has seen
    // the path makes sure that the cancel meets a transfer in progress.
    while (!started || Server.RequestedPaths().isEmpty())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The flag must be set before the wakeup, or the woken transfer could find it still false and
    // go back to waiting.
    Cancel = true;
    Session.Wakeup();
    worker.join();   // a lost wakeup would hang here until the two-minute stall timeout
    EXPECT_EQ(outcome.Status, THttpOutcome::Failed);
    EXPECT_EQ(outcome.Error, NetError::Cancelled);
    EXPECT_FALSE(QFileInfo::exists(Dir.File(QStringLiteral("x.sha"))));
}

// The surplus bytes stay on a connection that is kept open, where they could be taken for the
// start of the next reply. Hence a good request follows each failed one, and many rounds are run
// because the surplus may arrive with the body or after it.
TEST_F(HttpSessionTest, LongerThanAnnouncedFailsEveryTimeAndSpoilsNoLaterRequest)
{
    TLocalReply excess{200, Pattern(3000)};
    excess.Mode = TLocalReply::ExcessKeepOpen;
    excess.ExtraBytes = 40;
    Server.Serve("/long", excess);
    Server.Serve("/next", QByteArray("the next reply"));
    for (int run = 0; run < 50; ++run) {
        const THttpOutcome outcome = Get("/long", QString(), THttpReplyKind::Binary, 2000);
        EXPECT_EQ(outcome.Status, THttpOutcome::Failed) << "run " << run;
        EXPECT_EQ(outcome.Error, NetError::Protocol) << "run " << run << ": " << outcome.ErrorText.toStdString();
        EXPECT_TRUE(outcome.Body.isEmpty()) << "run " << run;
        const THttpOutcome next = Get("/next", QString(), THttpReplyKind::Binary, 2000);
        EXPECT_EQ(next.Status, THttpOutcome::Done) << "run " << run << ": " << next.ErrorText.toStdString();
        EXPECT_EQ(next.Body, "the next reply") << "run " << run;
    }
}

TEST_F(HttpSessionTest, ConnectionIsReusedAndHeadersSent)
{
    Server.Serve("/a", QByteArray("one"));
    Server.Serve("/b", QByteArray("two"));
    EXPECT_EQ(Get("/a").Body, "one");
    EXPECT_EQ(Get("/b").Body, "two");
    // Both requests must have gone over one connection, which the session keeps open between
    // calls.
    EXPECT_EQ(Server.ConnectionCount(), 1);
    // With no request recorded this gives an empty array, so the checks below fail instead of
    // reading out of range.
    const QByteArray head = Server.RequestHeads().value(0);
    EXPECT_TRUE(head.contains("\r\nUser-Agent: Template\r\n")) << head.constData();
    EXPECT_TRUE(head.contains("\r\nAccept: *.*")) << head.constData();
}

TEST_F(HttpSessionTest, ProgressIsThrottledAndCountsUp)
{
    // Large enough that the transfer is likely to take longer than one update interval even on the
    // local machine.
    const QByteArray body(96 * 1024 * 1024, 'p');
    Server.Serve("/p", body);
    THttpRequest request;
    request.Url = Server.BaseUrl() + QStringLiteral("p");
    using TClock = std::chrono::steady_clock;
    // Filled by the progress handler during the transfer and read only once Get has returned.
    std::vector<std::pair<qint64, TClock::time_point>> seen;
    const auto start = TClock::now();
    const THttpOutcome outcome = Session.Get(
        request, [&](qint64 total, qint64 done) {
            EXPECT_EQ(total, body.size());
            seen.emplace_back(done, TClock::now());
        },
        Cancel);
    ASSERT_EQ(outcome.Status, THttpOutcome::Done);
    // Taken after Get has returned, so it spans every update. The division below rounds down: 1020
    // ms allow 20 updates, plus the one for the start, 21.
    const auto elapsed = TClock::now() - start;
    qint64 done = 0;
    for (const auto &[bytes, at] : seen) {
        // Equal counts in a row are accepted; only a step back fails.
        EXPECT_GE(bytes, done);
        EXPECT_LE(bytes, body.size());
        done = bytes;
    }
    // At most 20 updates a second, the start of the transfer counting as one. Counted over the
    // whole transfer: the moment each update reaches this handler lags the transfer's own clock
    // by however long the thread waited, so single gaps say nothing on a loaded machine.
    EXPECT_LE(seen.size(), size_t(elapsed / std::chrono::milliseconds(50)) + 1);
}

// The scheme is matched without regard to case, and an address with no host, a space in the host
// or a line break is refused.
TEST(HttpAddresses, OnlyHttpAndHttpsWithAHost)
{
    for (const char *good : {"http://example.org/x", "HTTPS://example.org:8080/a/b?c=d", "http://127.0.0.1:1/"})
        EXPECT_TRUE(IsFetchableUrl(QString::fromUtf8(good))) << good;
    for (const char *bad : {"", "example.org/x", "ftp://example.org/", "file:///etc/passwd", "http://", "http:///x",
                            "http://exa mple.org/", "javascript:alert(1)", "http://host/\n"})
        EXPECT_FALSE(IsFetchableUrl(QString::fromUtf8(bad))) << bad;
    // A redirect may stay on its scheme or go from http to https, but not from https back to http,
    // which would give up the encryption.
    EXPECT_TRUE(IsRedirectAllowed(QStringLiteral("http://a.example/"), QStringLiteral("https://b.example/x")));
    EXPECT_TRUE(IsRedirectAllowed(QStringLiteral("https://a.example/"), QStringLiteral("HTTPS://b.example/x")));
    EXPECT_TRUE(IsRedirectAllowed(QStringLiteral("http://a.example/"), QStringLiteral("http://b.example/x")));
    EXPECT_FALSE(IsRedirectAllowed(QStringLiteral("https://a.example/"), QStringLiteral("http://a.example/x")));
    EXPECT_FALSE(IsRedirectAllowed(QStringLiteral("http://a.example/"), QStringLiteral("ftp://a.example/x")));
    EXPECT_TRUE(IsConnectionLost(NetError::CannotConnect));
    // The codes that count are single values, not a range: 12012, 12023 and 12030 do, 12007 does
    // not, and neither does 0.
    EXPECT_TRUE(IsConnectionLost(12012));
    EXPECT_TRUE(IsConnectionLost(12023));
    EXPECT_TRUE(IsConnectionLost(12030));
    EXPECT_FALSE(IsConnectionLost(12007));
    EXPECT_FALSE(IsConnectionLost(0));
}

} // namespace
