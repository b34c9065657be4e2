// The internet settings file, the template list and names from the network, the request
// paths, previews and the manager's progress and selection rules, without a window.
#include "exchange/DownloadManager.h"
#include "exchange/InetSettings.h"
#include "exchange/TemplateCatalogue.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/imaging/ImageCodecs.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QBuffer>
#include <QFile>
#include <QImage>

namespace {

// Checks how a publisher entry of the form address;caption;extra; is accepted and split. An empty
// optional stands for a refused entry, so callers must test the result before reading its fields.
TEST(InetSettingsTest, PublisherValueRules)
{
    // An entry counts when it does not start with "#" and holds at least three ";". The last row
    // shows that text after the third ";" does not spoil it.
    const std::pair<const char *, bool> cases[] = {
        {"http://a.example/;A;x;", true},
        {"http://a.example/;A;;", true},            // empty extra, still followed by ";"
        {"#http://a.example/;A;x;", false},
        {"http://a.example/;A;", false},            // two ";" only
        {"", false},
        {"http://a.example/;A;x;more", true},
    };
    for (const auto &[value, valid] : cases) {
        const auto hat = ParsePublisherValue(QString::fromUtf8(value));
        EXPECT_EQ(hat.has_value(), valid) << value;
    }
    const auto hat = ParsePublisherValue(QStringLiteral("host/x;Caption;Extra;"));
    ASSERT_TRUE(hat);
    EXPECT_EQ(hat->Address, u"host/x");
    EXPECT_EQ(hat->Caption, u"Caption");
    EXPECT_EQ(hat->Extra, u"Extra");
}

TEST(InetSettingsTest, ValuesDefaultsAndRegister)
{
    TTempFolder dir;
    // With no file on disk the getters still answer: lists come back empty, the strings take their
    // built-in defaults, and the mail port is an empty optional rather than 0.
    const TInetSettings missing(dir.File(QStringLiteral("inet.ini")));
    EXPECT_TRUE(missing.Publishers().empty());
    EXPECT_EQ(missing.LangExt(), u".eng");
    EXPECT_EQ(missing.MessagesDirName(), u"MESSAGES/");
    EXPECT_EQ(missing.CGIServer(), TInetSettings::DefaultCGIServer());
    EXPECT_TRUE(missing.CGIServer().endsWith(QLatin1String("/cgi-bin/k7700/vvserver?vvtype=")));
    EXPECT_TRUE(missing.ServerPost().endsWith(QLatin1String("/cgi-bin/k7700/vvpost")));
    EXPECT_TRUE(missing.Messages().empty());
    EXPECT_TRUE(missing.ChoiceList(QStringLiteral("T Sex")).isEmpty());
    EXPECT_FALSE(missing.MailPort().has_value());

    // Entries 1, 2 and 3 must be skipped: one starts with "#", one has two ";" and one is empty.
    // That leaves B and C, in file order.
    dir.Write(QStringLiteral("inet.ini"), "[publishers]\n1=#off;A;x;\n2=two;fields;\n3=\n4=http://b.example/;B;;\n"
                                          "5=http://c.example/;C;z;\n[Language]\nLangExt=\n"
                                          "[DIRECTORIES]\nMessagesDirName=News;ignored\n"
                                          "[USERMAIL]\nPort=25x\n[MAIL]\nPort=587\n[T Age]\nb=Adults\na=Children\n");
    TInetSettings ini(dir.File(QStringLiteral("inet.ini")));
    const auto publishers = ini.Publishers();
    ASSERT_EQ(publishers.size(), 2u);
    EXPECT_EQ(publishers[0].Caption, u"B");
    EXPECT_EQ(publishers[1].Caption, u"C");
    // A key that is present but empty stays empty. The ".eng" default applies when the key is
    // missing, so a site can ask for a list name without any extension, as the next line shows.
    EXPECT_EQ(ini.LangExt(), u"");
    EXPECT_EQ(TemplateListRequestPath(QStringLiteral("23/cards/"), ini.LangExt()), u"readyforms/23/cards/fileslist");
    // The value is cut at the first ";" and given a closing slash: "News;ignored" becomes "News/".
    EXPECT_EQ(ini.MessagesDirName(), u"News/");
    // "25x" is not a whole number, so the port reads as 0 instead of 25.
    EXPECT_EQ(ini.UserMailPort(), 0);
    EXPECT_EQ(ini.MailPort().value_or(-1), 587);
    // The section is found whatever its letter case, and the values keep file order: "b" comes
    // before "a", so the keys are not sorted.
    EXPECT_EQ(ini.ChoiceList(QStringLiteral("t age")), QStringList({QStringLiteral("Adults"), QStringLiteral("Children")}));

    // The register is written as "Messages" and read back whatever the spelling.
    ini.RegisterMessage(QStringLiteral("m1"), QStringLiteral("Hello"));
    ini.Ini().WriteString(QStringLiteral("MESSAGES"), QStringLiteral("m2"), QStringLiteral("m2;;"));
    // A second object on the same path must see both writes while the first is still alive, so a
    // write may not wait for the first object's destruction.
    const TInetSettings again(dir.File(QStringLiteral("inet.ini")));
    ASSERT_EQ(again.Messages().size(), 1u);
    EXPECT_EQ(again.Messages()[0].Caption, u"Hello");
    EXPECT_TRUE(again.IsMessageDownloaded(QStringLiteral("M1")));
    EXPECT_TRUE(again.IsMessageDownloaded(QStringLiteral("m2")));   // listed nowhere, not offered again
    // A registered message is stored under its id, with the id repeated in the value: id;caption;.
    // An empty caption, as in "m2;;", keeps an entry out of Messages() but still marks it as
    // downloaded.
    EXPECT_EQ(again.Ini().ReadString(QStringLiteral("messages"), QStringLiteral("m1")), u"m1;Hello;");

    EXPECT_TRUE(ini.WriteUserMail(QStringLiteral("smtp.example.org"), 465));
    EXPECT_EQ(TInetSettings(dir.File(QStringLiteral("inet.ini"))).UserMailPort(), 465);
    // Writing mail settings needs an existing file. Without one the call returns false and must
    // not create it.
    TInetSettings none(dir.File(QStringLiteral("absent.ini")));
    EXPECT_FALSE(none.WriteUserMail(QStringLiteral("x"), 1));
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("absent.ini"))));
}

TEST(SplitUrlTest, HostAndPath)
{
    // The scheme is removed in any letter case, the host keeps its spelling and its port, and the
    // path starts at the first slash after the host. Without such a slash the whole rest is the
    // path and the host is empty, as with "nohost".
    struct {
        const char *Address, *Host, *Path;
    } cases[] = {
        {"http://example.org/a/b", "example.org", "/a/b"},
        {"HTTP://Example.org/x", "Example.org", "/x"},
        {"https://secure.example:8443/t/", "secure.example:8443", "/t/"},
        {"host/", "host", "/"},
        {"127.0.0.1:8080/readyforms/", "127.0.0.1:8080", "/readyforms/"},
        {"nohost", "", "nohost"},
        {"http://", "", ""},
    };
    for (const auto &c : cases) {
        // Declared inside the loop so that a result left over from the previous row cannot satisfy
        // the next one.
        QString host, path;
        SplitUrl(QString::fromUtf8(c.Address), host, path);
        EXPECT_EQ(host, QString::fromUtf8(c.Host)) << c.Address;
        EXPECT_EQ(path, QString::fromUtf8(c.Path)) << c.Address;
    }
}

TEST(FilesListTest, LinesUpToTheFirstBadSize)
{
    // A line is name/caption/size/preview size, with either line ending. In the second line the
    // extra slash makes the size field empty, which ends the list, so the well-formed card3 is not
    // taken.
    const auto list = ParseFilesList(QByteArray("card1/Birthday One/12000/3400\r\ncard2/Second//x/99\n"
                                                "card3/Third/1/2\n"));
    ASSERT_EQ(list.size(), 1u);
    const auto two = ParseFilesList(QByteArray("a/A/400/10\nb//1600/20\nc/C/x25/30\nd/D/1/1\n"));
    ASSERT_EQ(two.size(), 2u);   // the third line's size is not a number: it and the rest go
    EXPECT_EQ(two[1].Name, u"b");
    EXPECT_EQ(two[1].Caption, u"");
    EXPECT_EQ(two[1].Size, 1600);
    EXPECT_EQ(two[1].PreviewSize, 20);
    // A bad size in the first line leaves nothing: 99999999999 does not fit, and a negative size
    // is refused just like text.
    EXPECT_TRUE(ParseFilesList(QByteArray("a/A/99999999999/1\n")).empty());   // beyond 32 bits
    EXPECT_TRUE(ParseFilesList(QByteArray("a/A/-5/1\n")).empty());
}

TEST(FilesListTest, HostileNamesAreDropped)
{
    // Two different outcomes are mixed here. A bad name drops its own line and reading goes on,
    // which is why "ok-1" is reached after five drops; a bad size ends the list, which is why
    // "late" is missing.
    const QByteArray lines = "..hidden/Dots/1/1\n"
                             "a\\b/Backslash/1/1\n"
                             "c:evil/Drive/1/1\n"
                             "bell\x07/Control/1/1\n"
                             "trail./Dot/1/1\n"
                             "ok-1/Fine/1/1\n"
                             "\xd0\xbf\xd1\x80\xd0\xb8/Cyrillic/1/1\n"
                             "../../etc/Up/1/1\n"   // '/' separates fields: this line ends the list
                             "late/Late/1/1\n";
    const auto list = ParseFilesList(lines);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Name, u"ok-1");
    EXPECT_EQ(list[1].Name, QString::fromUtf8("\xd0\xbf\xd1\x80\xd0\xb8"));
    for (const char *bad : {"..", ".", "a/b", "/abs", "a\\b", "C:x", "x\ty", "x\x7f"})
        EXPECT_FALSE(IsPlainRemoteName(QString::fromUtf8(bad))) << bad;
    // A colon is refused after a single leading letter, where it reads as a drive, but "ab:c"
    // passes. Inner dots and blanks are allowed as well.
    for (const char *good : {"card 1", "a.b", "ab:c", "-"})
        EXPECT_TRUE(IsPlainRemoteName(QString::fromUtf8(good))) << good;
}

TEST(FilesListTest, TenMillionLinesStopAtTheBound)
{
    TTempFolder dir;
    QFile file(dir.File(QStringLiteral("huge")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Each line is 8 bytes, so a block is 800,000 bytes and the hundred blocks make 80 MB. The
    // file is then parsed through the device overload instead of being loaded into a byte array
    // first.
    const QByteArray block = QByteArray("t/T/1/1\n").repeated(100000);
    for (int i = 0; i < 100; ++i)
        file.write(block);
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(ParseFilesList(file).size(), size_t(MaxFilesListEntries));
    // Apart from its length this line is well formed, so the line limit alone must keep it out.
    QByteArray longLine(MaxFilesListLine + 10, 'a');
    EXPECT_TRUE(ParseFilesList(longLine + "/A/1/1\n").empty());
}

TEST(FilesListTest, DroppedNamesCountTowardTheBoundWithOneSummaryLine)
{
    // A million names that are all dropped, then one good one beyond the bound.
    const QByteArray list = QByteArray("a\\b/Backslash/1/1\n").repeated(1000000) + "ok/Fine/1/1\n";
    // Capture has to start before the parse and end before the checks, so that the log holds the
    // parser's output and not the test's own messages.
    testing::internal::CaptureStderr();
    const auto entries = ParseFilesList(list);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(entries.empty());
    EXPECT_LE(std::count(log.begin(), log.end(), '\n'), 2) << log.substr(0, 400);
    // The count shows that reading stopped after 100000 of the million names, long before the good
    // one at the end. One message per name would break the line limit checked above.
    EXPECT_NE(log.find("dropped 100000 name(s)"), std::string::npos) << log.substr(0, 400);
    EXPECT_NE(log.find("a\\b"), std::string::npos);
}

TEST(RequestPathTest, PreviewPackageAndReport)
{
    // Sent in lower case, each segment percent-encoded: a name's own '#', '?', '%', blanks and
    // letters beyond ASCII never end the path, start a query or change the resource.
    EXPECT_EQ(PreviewRequestPath(QStringLiteral("23/Birthday/Card1.sha")), u"readyforms/23/birthday/card1.jpg");
    EXPECT_EQ(PackageRequestPath(QStringLiteral("23/Birthday/Card1.sha")), u"readyforms/23/birthday/card1.sha");
    EXPECT_EQ(PackageRequestPath(QStringLiteral("23/Big Day/a#b?c%d Ä.sha")),
              u"readyforms/23/big%20day/a%23b%3Fc%25d%20%C3%A4.sha");
    // Just the last extension is replaced: "a.b#c.sha" keeps its inner dot and becomes
    // "a.b%23c.jpg".
    EXPECT_EQ(PreviewRequestPath(QStringLiteral("23/x/a.b#c.sha")), u"readyforms/23/x/a.b%23c.jpg");
    EXPECT_EQ(TemplateListRequestPath(QStringLiteral("23/Sü ß/"), QStringLiteral(".eng")),
              u"readyforms/23/s%C3%BC%20%C3%9F/fileslist.eng");
    // The hex digits of an escape keep their capitals while the letters around them are lowered:
    // "A" and "X" change, "%2F" and "%C3%A4" do not.
    EXPECT_EQ(LowerOutsideEscapes(QStringLiteral("A%2Fb%C3%A4X")), u"a%2Fb%C3%A4x");
    // The fields go out as id,name;date; and those separators stay unescaped, while the same
    // characters inside a value are encoded. An empty name leaves nothing between "," and ";".
    EXPECT_EQ(ReportRequestPath(QStringLiteral("ID7"), QStringLiteral("Anna Maria"), QStringLiteral("19.12.26")),
              u"5&vvstring1=id7,anna%20maria;19.12.26;");
    // A value cannot add a parameter or a field.
    EXPECT_EQ(ReportRequestPath(QStringLiteral("x&vvtype=9;"), QString(), QStringLiteral("1/2/26")),
              u"5&vvstring1=x%26vvtype%3D9%3B,;1%2F2%2F26;");
    EXPECT_EQ(FetchAddress(QStringLiteral("example.org/pub/"), QStringLiteral("readyforms/x")),
              u"http://example.org/pub/readyforms/x");
    EXPECT_EQ(FetchAddress(QStringLiteral("HTTPS://Example.org/Pub/"), QStringLiteral("a")), u"HTTPS://Example.org/Pub/a");
}

TEST(PreviewTest, LargePicturesDecodeOnlyAsLargeAsTheirCell)
{
    QImage large(1600, 1200, QImage::Format_RGB32);
    large.fill(QColor(0, 0, 200));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(large.save(&buffer, "JPG"));
    const auto *data = reinterpret_cast<const uchar *>(jpeg.constData());
    LBitmap bitmap;
    // The decoder picks a reduced size that still covers the box. For 500 a quarter would be 400
    // wide and too small, so a half, 800 x 600, is used; a box of 1600 needs the full picture.
    ASSERT_EQ(LLoadJpegForBoxMemory(data, size_t(jpeg.size()), bitmap, 24, 100, 100), LSuccess);
    EXPECT_EQ(QSize(bitmap.Width, bitmap.Height), QSize(200, 150));   // an eighth, still wider than the cell
    ASSERT_EQ(LLoadJpegForBoxMemory(data, size_t(jpeg.size()), bitmap, 24, 500, 500), LSuccess);
    EXPECT_EQ(QSize(bitmap.Width, bitmap.Height), QSize(800, 600));
    ASSERT_EQ(LLoadJpegForBoxMemory(data, size_t(jpeg.size()), bitmap, 24, 1600, 1600), LSuccess);
    EXPECT_EQ(QSize(bitmap.Width, bitmap.Height), QSize(1600, 1200));
    // A file cut to a third of its bytes must be reported as a failure, not returned as a partly
    // filled picture.
    EXPECT_NE(LLoadJpegForBoxMemory(data, size_t(jpeg.size()) / 3, bitmap, 24, 100, 100), LSuccess);
    QImage preview;
    QString error;
    ASSERT_TRUE(DecodePreview(jpeg, preview, error));
    EXPECT_EQ(QColor(preview.pixel(50, 5)), QColor(Qt::white));   // 100 x 75, centred
    // JPEG is lossy, so the colour is compared with a tolerance of 8 instead of exactly.
    EXPECT_NEAR(QColor(preview.pixel(50, 50)).blue(), 200, 8);
}

TEST(PreviewTest, OnlyJpegBecomesAPreview)
{
    QImage wide(300, 100, QImage::Format_RGB32);
    wide.fill(QColor(200, 0, 0));
    QByteArray jpeg, png;
    QBuffer jb(&jpeg), pb(&png);
    jb.open(QIODevice::WriteOnly);
    pb.open(QIODevice::WriteOnly);
    ASSERT_TRUE(wide.save(&jb, "JPG"));
    ASSERT_TRUE(wide.save(&pb, "PNG"));
    QImage preview;
    QString error;
    ASSERT_TRUE(DecodePreview(jpeg, preview, error));
    EXPECT_EQ(preview.size(), QSize(100, 100));
    EXPECT_EQ(QColor(preview.pixel(50, 2)), QColor(Qt::white));   // shrunk to 100 x 33 and centred
    EXPECT_NEAR(QColor(preview.pixel(50, 50)).red(), 200, 8);
    // A valid PNG is refused as firmly as an error page, an empty reply or a JPEG cut after 40
    // bytes. On failure the output image must stay null and the error text must be filled.
    for (const QByteArray &bad : {png, QByteArray("<html>Not Found</html>"), QByteArray(), jpeg.left(40)}) {
        QImage none;
        EXPECT_FALSE(DecodePreview(bad, none, error));
        EXPECT_TRUE(none.isNull());
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(ManagerTest, SizesAndProgressDisplay)
{
    // Halves round to the even thousand: 2500 shows 2, 3500 shows 4. A size above zero shows at
    // least 1, so 400 and 500 do not appear as 0.
    for (const auto &[bytes, shown] : std::vector<std::pair<qint64, qint64>>{
             {0, 0}, {400, 1}, {500, 1}, {501, 1}, {1500, 2}, {2500, 2}, {3500, 4}, {4000, 4}})
        EXPECT_EQ(ShownThousands(bytes), shown) << bytes;
    // The rounding used here has no minimum of 1: 400 gives 0, and 1600 and 2500 give 2 each, 4 in
    // total. ShownThousands would add up to 5.
    EXPECT_EQ(RoundedThousands(400) + RoundedThousands(1600) + RoundedThousands(2500), 4);

    TDownloadProgressView view;
    int changes = 0;
    view.OnChange = [&] { ++changes; };
    TDownloadManager manager(view, {});
    manager.ShowSize(4000);
    EXPECT_EQ(view.SizeLabel, u"4K");
    QString name = QStringLiteral("Card");
    // A total of 0 shows the bare name without counts and leaves the bar at 0.
    manager.ShowProgress(name, 0, 0);
    EXPECT_EQ(view.ItemLabel, u"Card");
    EXPECT_EQ(view.ItemBar, 0);
    manager.ShowProgress(name, 999, 500);
    EXPECT_EQ(view.ItemLabel, u"Card: 500 / 999");
    EXPECT_EQ(view.ItemBar, 50);
    const qint64 big = qint64(5) << 30;   // beyond 32 bits
    manager.ShowProgress(name, big, big / 4);
    // A quarter shows 24, not 25. Both bars fit a percentage of the total plus one, rounded down:
    // 50000 / 1000 is 50, while here the result falls just short of 25.
    EXPECT_EQ(view.ItemBar, 24);
    EXPECT_EQ(view.ItemLabel, QStringLiteral("Card: %1 / %2").arg(big / 4).arg(big));
    // Set by hand so that the reset below has something to clear. Passing -1 for both numbers is
    // the reset, and it also empties the caller's name, which is why a variable is passed.
    view.TotalBar = 70;
    view.TimerOn = true;
    manager.ShowProgress(name, -1, -1);
    EXPECT_TRUE(name.isEmpty());
    EXPECT_TRUE(view.ItemLabel.isEmpty());
    EXPECT_EQ(view.TotalBar, 0);
    EXPECT_FALSE(view.TimerOn);
    EXPECT_GT(changes, 0);
}

TEST(ManagerTest, SelectionStateOfTheTree)
{
    TDownloadProgressView view;
    TDownloadManager manager(view, {});
    TDownloadTree tree;
    const auto record = [](int kind, bool selected = false) {
        auto info = std::make_unique<TQvDownloadInfo>();
        info->Kind = kind;
        info->Selected = selected;
        return info;
    };
    // The tree has four levels: publisher, partition, category, template. The selection set on the
    // templates has to travel up through each of them to the publisher.
    TDownloadItem *publisher = tree.AddNode(nullptr, QStringLiteral("P"), record(dkPublisher));
    TDownloadItem *partition = tree.AddNode(publisher, QStringLiteral("Part"), record(dkPartition));
    partition->SetMarkedHasChildren(true);
    TDownloadItem *loaded = tree.AddNode(partition, QStringLiteral("Cat"), record(dkCategory));
    loaded->SetMarkedHasChildren(true);
    TDownloadItem *t1 = tree.AddNode(loaded, QStringLiteral("t1"), record(dkTemplate, true));
    TDownloadItem *t2 = tree.AddNode(loaded, QStringLiteral("t2"), record(dkTemplate, true));
    // Image and Selected of the upper nodes are worked out by this call, so it is repeated after
    // each change to the tree or to a template.
    manager.UpdateSelectionImages(tree);
    EXPECT_EQ(publisher->Image(), 1);
    EXPECT_EQ(loaded->Image(), 1);
    EXPECT_TRUE(publisher->Info()->Selected);

    // A category whose list was never loaded counts as unselected.
    TDownloadItem *unloaded = tree.AddNode(partition, QStringLiteral("Other"), record(dkCategory));
    unloaded->SetMarkedHasChildren(true);
    manager.UpdateSelectionImages(tree);
    // One unselected branch is enough to clear the publisher, while the fully selected sibling
    // category keeps its own mark.
    EXPECT_EQ(publisher->Image(), 0);
    EXPECT_EQ(loaded->Image(), 1);
    // Removed so that the next result depends on t2 alone. The pointer must not be used after
    // this.
    manager.DeleteNode(tree, unloaded);
    t2->Info()->Selected = false;
    manager.UpdateSelectionImages(tree);
    EXPECT_EQ(loaded->Image(), 0);
    EXPECT_FALSE(loaded->Info()->Selected);
    // The lookup goes from a record back to the node that holds it.
    EXPECT_EQ(manager.FindNode(tree, t1->Info()), t1);
    // Works on a copy, so the record in the tree keeps its values.
    TQvDownloadInfo reset = *t1->Info();
    reset.Size = 5;
    reset.Status = QStringLiteral("-2");
    TDownloadManager::ResetNodeInfo(reset);
    EXPECT_EQ(reset.Size, 0);
    EXPECT_TRUE(reset.Status.isEmpty());
}

} // namespace
