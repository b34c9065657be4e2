// The template download dialog against a publisher served from 127.0.0.1 by the test: the
// tree, previews and thumbnails, the selection list, the destination checks and the batch
// download with its report, and what happens when the server misbehaves.
#include "exchange/FormDownloadElements.h"
#include "exchange/InetCommands.h"
#include "exchange/TemplateCatalogue.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/SettingsStore.h"
#include "tests/common/LocalHttpServer.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRandomGenerator>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace {

// The seed makes the bytes the same in each run, and different seeds keep the packages apart, so a
// package saved under the wrong name is noticed. All byte values can occur, zero included, which
// would expose handling of the body as text.
QByteArray RandomBytes(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    for (char &c : bytes)
        c = char(random.generate() & 0xff);
    return bytes;
}

// Makes a picture of one colour, larger than the 100 x 100 thumbnails, so that scaling takes part.
// JPEG is lossy even at quality 95, which is why the pixel checks allow a tolerance.
QByteArray Jpeg(const QColor &colour)
{
    QImage image(150, 150, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    return bytes;
}

// Builds a small installation in a temporary folder, a publisher on a local server and a user in a
// settings store, and replaces the message boxes with a scripted service. The dialog reads the ini
// files, so a test that needs other ones writes them before it creates the dialog.
class DownloadDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTessaroGlobals();
        // The server is local: a proxy from the environment must not stand between.
        qputenv("no_proxy", "127.0.0.1,localhost");
        qputenv("NO_PROXY", "127.0.0.1,localhost");
        ASSERT_TRUE(Server.Start());
        TTessaroParam &param = TessaroGlobals().Param;
        param.ProgramFolder = Program.Path();
        param.InterfaceFolder = Program.Path() + QStringLiteral("Interf/");
        param.WorkFolder = Program.Path() + QStringLiteral("work/");
        QDir().mkpath(param.WorkFolder);
        // Each text spells its own index, so an expected "M94" or "C262" names the entry that was
        // used. This relies on the lists being empty after the reset. Message 100 carries a %s
        // because a name is inserted into it.
        for (int n = 0; n <= 120; ++n)
            TessaroGlobals().MessageList.append(n == 100 ? QStringLiteral("M100 %s") : QStringLiteral("M%1").arg(n));
        for (int n = 0; n <= 300; ++n)
            TessaroGlobals().CaptionList.append(QStringLiteral("C%1").arg(n));
        // The partition number, 23 or 4, becomes the first part of the paths below it, and the
        // section with the partition's name lists its categories. Labels has a single category
        // line, a case the tree handles differently from several lines.
        Program.Write(QStringLiteral("Interf/FrameParam.ini"),
                      "[main_gallery]\nGreeting Cards=23;general;x.jpg;1;;\nLabels=4;general;y.jpg;1;;\n"
                      "[Greeting Cards]\nBirthday=Birthday;x;\nWedding=Wedding;x;\nMany=Many;x;\n"
                      "[Labels]\naddress=Address labels;\n");
        // Wedding has a Category.wiz, so it is divided into sub-categories; Birthday and Many have
        // none and hold templates directly.
        Program.Write(QStringLiteral("categoryDB/23/Wedding/Category.wiz"),
                      "[category]\nclassic=Classic;\nmodern=Modern;\n");
        // Has to come after Server.Start(), since the ini file contains the address of the running
        // server.
        WriteInet(Server.BaseUrl() + QStringLiteral("pub/"));
        Settings = std::make_unique<TSettingsStore>(Program.File(QStringLiteral("settings.ini")));
        const QString key = QStringLiteral("\\Software\\Zelvarine\\tessaro lumendrax\\");
        TessaroGlobals().Param.RegistryKey = key;
        Settings->WriteString(key, QStringLiteral("UserId"), QStringLiteral("ID9"));
        Settings->WriteString(key, QStringLiteral("UserName"), QStringLiteral("Anna B"));
        // The store moves to the global owner here, so the Settings member is null from now on.
        // The user values must be written before; they reappear in the report's address.
        SetSettingsStore(std::move(Settings));

        // Messages without a queued answer are accepted silently. The tests look at them
        // afterwards through Messages().
        Dialogs.SetUnexpectedHandler([](const QString &) {});
        Scope = std::make_unique<TDialogServiceScope>(Dialogs);

        // A line holds the file name, the title, the size and one more number. The last line has a
        // word in place of the size and must not become a template.
        Serve("birthday/fileslist.eng", "card1/Birthday One/400/1000\ncard2/Birthday Two/1600/1000\n"
                                        "card3/Birthday Three/2500/1000\nx/broken/size/1\n");
        Serve("birthday/card1.jpg", Jpeg(QColor(220, 0, 0)));
        Serve("birthday/card2.jpg", "<html>this is no picture</html>");
        for (int i = 1; i <= 3; ++i) {
            Package[i] = RandomBytes(150000 + i * 1000, quint32(i));
            TLocalReply reply(200, Package[i]);
            // Card 3 is sent in chunks, so the client learns its length from the end of the
            // transfer and not from a header. The other two cover the ordinary reply.
            reply.Mode = i == 3 ? TLocalReply::Chunked : TLocalReply::Normal;
            Server.Serve("/pub/readyforms/23/birthday/card" + QByteArray::number(i) + ".sha", reply);
        }
        QByteArray many;
        for (int i = 0; i < 6; ++i)
            many += "m" + QByteArray::number(i) + "/Many " + QByteArray::number(i) + "/10/10\n";
        Serve("many/fileslist.eng", many);
        Serve("wedding/classic/fileslist.eng", "w1/Classic/10/10\n");
    }

    void TearDown() override
    {
        // The scripted service is withdrawn first, then the store goes, while the temporary folder
        // with its ini file still exists; the members are destroyed after TearDown().
        Scope.reset();
        SetSettingsStore(nullptr);
        ResetTessaroGlobals();
    }

    // Writes three publisher lines of which one counts: the first is switched off by the # before
    // its address, and the third has too few fields. The report address points to the local server
    // whatever publisher is given, so a report would be seen there too.
    void WriteInet(const QString &publisher)
    {
        Program.Write(QStringLiteral("Interf/inet.ini"),
                      "[Publishers]\n1=#" + publisher.toUtf8() + ";Off;-;\n2=" + publisher.toUtf8() +
                          ";Local publisher;-;\n3=only;two;\n[Servers]\nCGIServer=" + Server.BaseUrl().toUtf8() +
                          "cgi-bin/vvserver?vvtype=\n");
    }

    // The path is relative to partition 23 and in lower case, because the dialog asks for
    // lower-case paths even where a category is called Birthday. Serving a path again replaces its
    // reply, which several tests use to alter a single file.
    void Serve(const QByteArray &path, const QByteArray &body)
    {
        Server.Serve("/pub/readyforms/23/" + path, TLocalReply(200, body));
    }

    // Compares the shown text, not the file name. A null node is allowed and gives null, so
    // look-ups can be chained and checked once at the end.
    static TDownloadItem *Child(TDownloadItem *node, const QString &text)
    {
        for (int i = 0; node && i < node->rowCount(); ++i)
            if (node->ChildNode(i)->text() == text)
                return node->ChildNode(i);
        return nullptr;
    }

    // Expanding a node makes the dialog load what is below it. The tests read rowCount() right
    // after this call, so they depend on the load being finished when expand() returns.
    void Expand(TFormDownloadElements &dialog, TDownloadItem *node)
    {
        ASSERT_NE(node, nullptr);
        dialog.TreeView->expand(dialog.Tree->indexFromItem(node));
    }

    // Opens publisher, partition and the given category.
    TDownloadItem *OpenCategory(TFormDownloadElements &dialog, const QString &category)
    {
        // Works on the first publisher. The order matters: the partitions are there from the
        // start, but the categories can be found after the partition has been expanded.
        TDownloadItem *publisher = dialog.Tree->TopNode(0);
        Expand(dialog, publisher);
        TDownloadItem *cards = Child(publisher, QStringLiteral("Greeting Cards"));
        Expand(dialog, cards);
        TDownloadItem *node = Child(cards, category);
        Expand(dialog, node);
        return node;
    }

    // Lists the texts of the questions and messages so far in the order they appeared, so a test
    // can address them by position.
    QStringList Messages() const
    {
        QStringList texts;
        for (const auto &q : Dialogs.Questions())
            texts.append(q.Text);
        return texts;
    }

    TTempFolder Program;
    TTempFolder Target;
    TLocalHttpServer Server;
    TScriptedDialogService Dialogs;
    std::unique_ptr<TDialogServiceScope> Scope;
    std::unique_ptr<TSettingsStore> Settings;
    // Indexed by card number, 1 to 3; element 0 stays empty.
    QByteArray Package[4];
};

TEST_F(DownloadDialog, TreeFromThePublisher)
{
    TFormDownloadElements dialog;
    ASSERT_EQ(dialog.Tree->TopCount(), 1);   // the switched-off and the broken line are skipped
    TDownloadItem *publisher = dialog.Tree->TopNode(0);
    EXPECT_EQ(publisher->text(), u"Local publisher");
    EXPECT_EQ(publisher->Info()->Status, u"-1");
    ASSERT_EQ(publisher->rowCount(), 2);   // partitions at once
    Expand(dialog, publisher);
    EXPECT_EQ(publisher->Info()->Status, u"-2");

    TDownloadItem *cards = Child(publisher, QStringLiteral("Greeting Cards"));
    Expand(dialog, cards);
    ASSERT_EQ(cards->rowCount(), 3);
    TDownloadItem *wedding = Child(cards, QStringLiteral("Wedding"));
    ASSERT_EQ(wedding->rowCount(), 2);   // sub-categories from its Category.wiz
    // Both sub-categories are there although Wedding itself has not been expanded: they come from
    // the local file and need no request. The path is formed from the key "classic", not from the
    // title "Classic".
    EXPECT_EQ(wedding->ChildNode(0)->Info()->Kind, dkSubCategory);
    EXPECT_EQ(wedding->ChildNode(0)->Info()->Path, u"23/Wedding/classic/");
    TDownloadItem *labels = Child(publisher, QStringLiteral("Labels"));
    Expand(dialog, labels);
    EXPECT_EQ(labels->rowCount(), 0);   // one line and no Category.wiz: nothing

    TDownloadItem *birthday = Child(cards, QStringLiteral("Birthday"));
    Expand(dialog, birthday);
    ASSERT_EQ(birthday->rowCount(), 3);   // the fourth line's size is not a number
    EXPECT_EQ(birthday->ChildNode(1)->text(), u"Birthday Two(card2.sha)");
    // The stored path keeps the spelling of the category, while the request checked below is in
    // lower case.
    EXPECT_EQ(birthday->ChildNode(1)->Info()->Path, u"23/Birthday/card2.sha");
    EXPECT_EQ(birthday->ChildNode(1)->Info()->Size, 1600);
    EXPECT_TRUE(Server.RequestedPaths().contains(QStringLiteral("/pub/readyforms/23/birthday/fileslist.eng")));
    // The list passes through without leaving a copy in the work folder.
    EXPECT_FALSE(QFile::exists(TessaroGlobals().Param.WorkFolder + QStringLiteral("fileslist.eng")));
    EXPECT_EQ(dialog.PaneNode(), birthday);
    EXPECT_EQ(dialog.LabelNodeName->text(), u"C177: Birthday");

    // A list that is not there gives one placeholder.
    TDownloadItem *classic = Child(wedding, QStringLiteral("Classic"));
    TDownloadItem *modern = Child(wedding, QStringLiteral("Modern"));
    Expand(dialog, modern);
    // No list is served for modern, so the server has nothing to give. The placeholder shows
    // caption 262, and a double click on such a category reports message 100 with its name instead
    // of marking it.
    ASSERT_EQ(modern->rowCount(), 1);
    EXPECT_EQ(modern->ChildNode(0)->Info()->Kind, dkPlaceholder);
    EXPECT_EQ(modern->ChildNode(0)->text(), u"C262");
    Expand(dialog, classic);
    EXPECT_EQ(classic->rowCount(), 1);
    dialog.TreeViewDblClick(modern);
    EXPECT_TRUE(Messages().contains(QStringLiteral("M100 Modern")));
    EXPECT_FALSE(modern->Info()->Selected);
}

TEST_F(DownloadDialog, ThumbnailPositionsAndOnlyInView)
{
    TFormDownloadElements dialog;
    TDownloadItem *many = OpenCategory(dialog, QStringLiteral("Many"));
    ASSERT_EQ(many->rowCount(), 6);
    // The thumbnails stand in two columns, 102 pixels apart, with rows 101 pixels apart. Number 5
    // is in the second column of the third row: x = 1 + 102 = 103 and y = 2 x 101 = 202. The
    // 16-pixel mark sits in the upper right corner, at 100 - 16 = 84.
    const std::pair<int, QPoint> places[] = {{0, {1, 0}}, {1, {103, 0}}, {2, {1, 101}}, {5, {103, 202}}};
    for (const auto &[i, at] : places) {
        QLabel *picture = dialog.ThumbnailPicture(i);
        ASSERT_NE(picture, nullptr) << i;
        EXPECT_EQ(picture->objectName(), QStringLiteral("Imagef%1").arg(i));
        EXPECT_EQ(picture->geometry(), QRect(at, QSize(100, 100))) << i;
        EXPECT_EQ(dialog.ThumbnailMark(i)->geometry(), QRect(at + QPoint(84, 0), QSize(16, 16))) << i;
        EXPECT_EQ(dialog.ThumbnailCaption(i)->text(), QStringLiteral("Many %1").arg(i));
        EXPECT_EQ(dialog.ThumbnailCaption(i)->geometry().topLeft(), at + QPoint(0, 50));
    }

    // 100,000 templates (of a list of ten million lines): thumbnails for the rows in view only.
    QFile huge(Program.File(QStringLiteral("huge.eng")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // A line has 8 bytes, so a block has 800,000 and the whole file 80,000,000. It is served from
    // disk to keep that amount out of the test's memory, and it replaces the short list of the
    // same path.
    const QByteArray block = QByteArray("t/T/1/1\n").repeated(100000);
    for (int i = 0; i < 100; ++i)
        huge.write(block);
    huge.close();
    TLocalReply file;
    file.File = huge.fileName();
    Server.Serve("/pub/readyforms/23/wedding/classic/fileslist.eng", file);
    TDownloadItem *classic = Child(Child(many->ParentNode(), QStringLiteral("Wedding")), QStringLiteral("Classic"));
    Expand(dialog, classic);
    // Reading stops at the bound, though the server offers a hundred times as many lines.
    EXPECT_EQ(classic->rowCount(), MaxFilesListEntries);
    int made = 0;
    for (int i = 0; i < 200; ++i)
        made += dialog.ThumbnailPicture(i) != nullptr;
    // The exact number depends on the height of the pane, so the test sets limits: at least one
    // thumbnail, but far fewer than the rows in the list.
    EXPECT_GT(made, 0);
    EXPECT_LT(made, 60);
    EXPECT_EQ(dialog.ThumbnailPicture(99999), nullptr);
}

TEST_F(DownloadDialog, SelectionListTotalsAndDelete)
{
    TFormDownloadElements dialog;
    TDownloadItem *birthday = OpenCategory(dialog, QStringLiteral("Birthday"));
    EXPECT_FALSE(dialog.ButtonStartDownLoad->isVisibleTo(&dialog));
    dialog.TreeViewDblClick(birthday);
    ASSERT_EQ(dialog.ListBoxSelected->count(), 3);
    EXPECT_EQ(dialog.ListBoxSelected->item(1)->text(), u"Birthday Two=1600");
    // The three sizes add up to 400 + 1600 + 2500 = 4500, yet the expected total is 4000, shown as
    // 4K. After the deletion below 2900 remain and show as 2K, so a part of a thousand is not
    // rounded up to the next one.
    EXPECT_EQ(dialog.SelectionTotal(), 4000);
    EXPECT_EQ(dialog.LabelProcessTotal->text(), u"4K");
    EXPECT_TRUE(dialog.ButtonStartDownLoad->isVisibleTo(&dialog));
    // Image 1 is the tick and 0 the empty box. A parent is ticked when all below it is, so the
    // category changes and the publisher does not.
    EXPECT_EQ(birthday->Image(), 1);
    EXPECT_EQ(dialog.Tree->TopNode(0)->Image(), 0);   // the other categories are not loaded

    dialog.ListBoxSelected->item(1)->setSelected(true);
    // The list acts on the release of the Delete key, so this single event is enough. Removing a
    // row also has to clear the template's own mark and the tick of its category, as checked
    // below.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(dialog.ListBoxSelected, &release);
    ASSERT_EQ(dialog.ListBoxSelected->count(), 2);
    EXPECT_FALSE(birthday->ChildNode(1)->Info()->Selected);
    EXPECT_EQ(birthday->ChildNode(1)->Image(), 0);
    EXPECT_EQ(birthday->Image(), 0);
    EXPECT_EQ(dialog.ListBoxSelected->item(1)->text(), u"Birthday Three=2500");
    EXPECT_EQ(dialog.LabelProcessTotal->text(), u"2K");
}

TEST_F(DownloadDialog, PreviewsAreFetchedWithoutChangingTheSelection)
{
    TFormDownloadElements dialog;
    TDownloadItem *birthday = OpenCategory(dialog, QStringLiteral("Birthday"));
    TDownloadItem *card1 = birthday->ChildNode(0);
    dialog.TreeViewRDblClick(card1);
    ASSERT_FALSE(card1->Info()->Preview.isNull());
    EXPECT_FALSE(card1->Info()->Selected);
    // The picture served is 150 x 150; what is kept is already scaled to thumbnail size.
    EXPECT_EQ(card1->Info()->Preview.size(), QSize(100, 100));
    EXPECT_TRUE(Server.RequestedPaths().contains(QStringLiteral("/pub/readyforms/23/birthday/card1.jpg")));
    EXPECT_FALSE(dialog.ImagePreview->pixmap().isNull());
    ASSERT_NE(dialog.ThumbnailPicture(0), nullptr);
    // The caption fills in for a missing picture and disappears once there is one.
    EXPECT_FALSE(dialog.ThumbnailCaption(0)->isVisibleTo(&dialog));

    // Not a JPEG: the picture error, no preview, the dialog goes on.
    dialog.TreeViewRDblClick(birthday->ChildNode(1));
    EXPECT_TRUE(birthday->ChildNode(1)->Info()->Preview.isNull());
    EXPECT_TRUE(Messages().contains(QStringLiteral("The preview is not a JPEG picture.")));
    // Missing (404): no preview and no message.
    const int before = int(Messages().size());
    dialog.TreeViewRDblClick(birthday->ChildNode(2));
    EXPECT_TRUE(birthday->ChildNode(2)->Info()->Preview.isNull());
    EXPECT_EQ(Messages().size(), before);
    // After the failed fetches the dialog must be back at rest: no Stop button, and the list can
    // be used again.
    EXPECT_TRUE(dialog.ButtonStopDownload->isHidden());
    EXPECT_TRUE(dialog.ListBoxSelected->isEnabled());
}

TEST_F(DownloadDialog, DestinationChecks)
{
    TFormDownloadElements dialog;
    dialog.TreeViewDblClick(OpenCategory(dialog, QStringLiteral("Birthday")));
    const int before = int(Server.RequestedPaths().size());

    // Blanks alone count as no destination and bring message 94, before anything is asked about
    // creating a folder.
    dialog.EditDstDir->setText(QStringLiteral("   "));
    dialog.ButtonStartDownloadClick();
    EXPECT_EQ(Messages().value(0), u"M94");

    // The answer belongs to the question "M95\nM96", whether the missing folder should be created.
    // Cancel must leave not even the upper folder "new" behind.
    Dialogs.QueueAnswer(IDCANCEL);
    dialog.EditDstDir->setText(Target.File(QStringLiteral("new/folder")));
    dialog.ButtonStartDownloadClick();
    EXPECT_EQ(Messages().value(1), u"M95\nM96");
    EXPECT_FALSE(QDir(Target.File(QStringLiteral("new"))).exists());
    // The folder routine of the foundation says that the folder is not there after Cancel too.
    EXPECT_EQ(Messages().value(2), u"M97");

    // A plain file stands where a folder is needed, so creation fails although the user agrees,
    // and message 97 follows the question.
    Target.Write(QStringLiteral("plainfile"), "x");
    Dialogs.QueueAnswer(IDOK);
    dialog.EditDstDir->setText(Target.File(QStringLiteral("plainfile/below")));
    dialog.ButtonStartDownloadClick();
    EXPECT_EQ(Messages().value(3), u"M95\nM96");
    EXPECT_EQ(Messages().value(4), u"M97");
    // Counted before the folder dialogs, because these are recorded among the questions as well.
    EXPECT_EQ(Messages().size(), 5);

    Dialogs.QueueFolder(Target.File(QStringLiteral("chosen")));
    dialog.BrowseDstDirButtonClick();
    EXPECT_EQ(dialog.EditDstDir->text(), Target.File(QStringLiteral("chosen")));
    EXPECT_EQ(Dialogs.Questions().back().Text, u"Select Directory");
    // A cancelled choice keeps the earlier text instead of clearing the field.
    Dialogs.QueueCancel(TScriptedDialogService::dkFolder);
    dialog.BrowseDstDirButtonClick();
    EXPECT_EQ(dialog.EditDstDir->text(), Target.File(QStringLiteral("chosen")));
    EXPECT_EQ(Server.RequestedPaths().size(), before);   // no batch ran
    EXPECT_EQ(dialog.ListBoxSelected->count(), 3);
}

TEST_F(DownloadDialog, BatchWithAMissingPackageAndOneReport)
{
    // The error reply has a body on purpose: it must not be saved as if it were the package.
    Server.Serve("/pub/readyforms/23/birthday/card2.sha", TLocalReply(404, "<html>Not Found</html>"));
    TFormDownloadElements dialog;
    dialog.TreeViewDblClick(OpenCategory(dialog, QStringLiteral("Birthday")));
    Dialogs.QueueAnswer(IDOK);   // create the destination
    const QString destination = Target.File(QStringLiteral("templates"));
    dialog.EditDstDir->setText(destination);
    dialog.ButtonStartDownloadClick();

    // A missing file does not end the batch: card 3 is fetched after the failure of card 2.
    EXPECT_EQ(Target.Read(QStringLiteral("templates/card1.sha")), Package[1]);
    EXPECT_EQ(Target.Read(QStringLiteral("templates/card3.sha")), Package[3]);
    EXPECT_FALSE(QFile::exists(Target.File(QStringLiteral("templates/card2.sha"))));
    // Hidden files are counted too, so a temporary file left from the failed transfer would raise
    // the number above two.
    EXPECT_EQ(QDir(destination).entryList(QDir::Files | QDir::Hidden).size(), 2);
    EXPECT_EQ(QDir(Target.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);
    // What was fetched leaves the list, and what failed stays, with the failure counted, so
    // pressing the button again repeats just the rest.
    ASSERT_EQ(dialog.ListBoxSelected->count(), 1);
    TQvDownloadInfo *second = dialog.RowTemplate(0);
    EXPECT_EQ(second->Name, u"card2.sha");
    EXPECT_EQ(second->FailedBatches, 1);
    EXPECT_TRUE(dialog.ReportSent());
    QStringList reports;
    for (const QString &path : Server.RequestedPaths())
        if (path.startsWith(QLatin1String("/cgi-bin/")))
            reports.append(path);
    ASSERT_EQ(reports.size(), 1);
    // The id "ID9" and the name "Anna B" from the settings appear in lower case, with the blank
    // written as %20.
    EXPECT_TRUE(reports[0].startsWith(QLatin1String("/cgi-bin/vvserver?vvtype=5&vvstring1=id9,anna%20b;"))) << reports[0].toStdString();
    EXPECT_EQ(Messages().last(), QStringLiteral("M98\n") + destination + QStringLiteral("\nM99"));

    // The second batch fetches what failed and sends no second report.
    Server.Serve("/pub/readyforms/23/birthday/card2.sha", TLocalReply(200, Package[2]));
    dialog.ButtonStartDownloadClick();
    EXPECT_EQ(Target.Read(QStringLiteral("templates/card2.sha")), Package[2]);
    EXPECT_EQ(dialog.ListBoxSelected->count(), 0);
    int reportCount = 0;
    for (const QString &path : Server.RequestedPaths())
        reportCount += path.startsWith(QLatin1String("/cgi-bin/"));
    // The count still includes the report of the first batch, so 1 means that the second sent
    // none.
    EXPECT_EQ(reportCount, 1);
}

TEST_F(DownloadDialog, LostConnectionStopsTheBatch)
{
    TLocalReply stall(200, Package[2]);
    // The reply begins and then stops in the middle of the body. The time limit is shortened to
    // 1.5 seconds so that the test need not wait for the usual one.
    stall.Mode = TLocalReply::StallBody;
    Server.Serve("/pub/readyforms/23/birthday/card2.sha", stall);
    TFormDownloadElements dialog;
    dialog.Manager().StallTimeoutMs = 1500;
    dialog.TreeViewDblClick(OpenCategory(dialog, QStringLiteral("Birthday")));
    dialog.EditDstDir->setText(Target.Path());
    dialog.ButtonStartDownloadClick();
    EXPECT_EQ(Messages().last(), u"M75");
    EXPECT_EQ(Target.Read(QStringLiteral("card1.sha")), Package[1]);
    EXPECT_FALSE(QFile::exists(Target.File(QStringLiteral("card2.sha"))));
    // Unlike a missing file, a lost connection ends the batch: card 3 is never asked for, no
    // report is sent, and cards 2 and 3 stay in the list.
    EXPECT_FALSE(Server.RequestedPaths().contains(QStringLiteral("/pub/readyforms/23/birthday/card3.sha")));
    EXPECT_FALSE(dialog.ReportSent());
    EXPECT_EQ(dialog.ListBoxSelected->count(), 2);
    EXPECT_EQ(QDir(Target.Path()).entryList(QDir::Files | QDir::Hidden).size(), 1);   // no temporary left
}

TEST_F(DownloadDialog, StopAnswersWhileTheServerIsSilent)
{
    TLocalReply silent(200, Package[1]);
    silent.Mode = TLocalReply::StallHeaders;
    Server.Serve("/pub/readyforms/23/birthday/card1.sha", silent);
    TFormDownloadElements dialog;
    TDownloadItem *birthday = OpenCategory(dialog, QStringLiteral("Birthday"));
    dialog.TreeViewDblClick(birthday->ChildNode(0));
    dialog.EditDstDir->setText(Target.Path());
    // Must be set before the batch starts, because the next call does not return until the batch
    // has ended. The timer can fire meanwhile since the dialog keeps processing events while it
    // waits.
    QTimer::singleShot(300, &dialog, [&] { dialog.ButtonStopDownload->click(); });
    dialog.ButtonStartDownloadClick();   // would wait for the 30-second stall timeout without Stop
    // Stopping is not treated as a lost connection, so message 75 must not appear. The template
    // stays in the list for another try.
    EXPECT_FALSE(Messages().contains(QStringLiteral("M75")));
    EXPECT_FALSE(dialog.ReportSent());
    EXPECT_EQ(dialog.ListBoxSelected->count(), 1);
    EXPECT_TRUE(QDir(Target.Path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(DownloadDialog, DoubleClickOnAnUnloadedCategoryCanBeStopped)
{
    // Marking Wedding marks its sub-categories, whose lists are not loaded yet: the first of
    // them comes from a server that says nothing.
    TLocalReply silent(200, "w1/Classic/10/10\n");
    silent.Mode = TLocalReply::StallHeaders;
    Server.Serve("/pub/readyforms/23/wedding/classic/fileslist.eng", silent);
    TFormDownloadElements dialog;
    // Well above the 10 seconds allowed at the end, so the time check can tell a working Stop
    // button from a wait that simply ran out.
    dialog.Manager().StallTimeoutMs = 20000;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    TDownloadItem *publisher = dialog.Tree->TopNode(0);
    Expand(dialog, publisher);
    TDownloadItem *cards = Child(publisher, QStringLiteral("Greeting Cards"));
    Expand(dialog, cards);
    TDownloadItem *wedding = Child(cards, QStringLiteral("Wedding"));
    ASSERT_NE(wedding, nullptr);
    TDownloadItem *classic = Child(wedding, QStringLiteral("Classic"));
    ASSERT_NE(classic, nullptr);
    ASSERT_EQ(classic->rowCount(), 0);
    // Lets the layout settle; visualRect() would otherwise give positions from before the rows
    // were added.
    QApplication::processEvents();
    const QRect row = dialog.TreeView->visualRect(dialog.Tree->indexFromItem(wedding));
    // The mouse events go to the window rather than to a widget, so that Qt finds the receiver as
    // it does for a real mouse. The position therefore has to be converted from the tree's
    // viewport to the dialog.
    const QPoint at = dialog.TreeView->viewport()->mapTo(&dialog, row.center());
    bool stopShown = false, handlersResting = false;
    // Runs while the double click below is still waiting for the list. The results are kept in the
    // two flags and checked after it returns. The final click on Stop is what lets the double
    // click end.
    QTimer::singleShot(300, &dialog, [&] {
        stopShown = dialog.ButtonStopDownload->isVisible();
        // A second double click while the list loads starts nothing.
        const int before = int(Server.RequestedPaths().size());
        QTest::mouseDClick(dialog.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        handlersResting = int(Server.RequestedPaths().size()) == before;
        const QPoint stop = dialog.ButtonStopDownload->mapTo(&dialog, dialog.ButtonStopDownload->rect().center());
        QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, Qt::NoModifier, stop);
    });
    QElapsedTimer total;
    total.start();
    QTest::mouseDClick(dialog.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_TRUE(stopShown);
    EXPECT_TRUE(handlersResting);
    EXPECT_LT(total.elapsed(), 10000) << "the window waited for the stalled server";
    EXPECT_FALSE(dialog.ButtonStopDownload->isVisible());
    // One request in all: neither the second double click nor the stop led to another.
    EXPECT_EQ(Server.RequestedPaths().count(QStringLiteral("/pub/readyforms/23/wedding/classic/fileslist.eng")), 1);
}

TEST_F(DownloadDialog, TickingALargeCategoryIsOneChangePerRangeAndABatchKeepsTheIndex)
{
    QByteArray list;
    for (int i = 0; i < 3000; ++i)
        list += "t" + QByteArray::number(i) + "/T" + QByteArray::number(i) + "/10/1\n";
    Serve("many/fileslist.eng", list);
    // Just three of the 3000 packages exist on the server, because the batch at the end covers no
    // more than these.
    for (int i = 0; i < 3; ++i)
        Serve("many/t" + QByteArray::number(i) + ".sha", "package " + QByteArray::number(i));
    TFormDownloadElements dialog;
    // With uniform heights the view need not measure every row, which matters for a list of this
    // size.
    EXPECT_TRUE(dialog.TreeView->uniformRowHeights());
    TDownloadItem *many = OpenCategory(dialog, QStringLiteral("Many"));
    ASSERT_EQ(many->rowCount(), 3000);
    // Created after the category is open, so that the changes made while loading are not counted.
    QSignalSpy changes(dialog.Tree, &QAbstractItemModel::dataChanged);
    dialog.TreeViewDblClick(many);
    EXPECT_LE(changes.count(), 10) << "one change per ticked row";
    EXPECT_EQ(dialog.ListBoxSelected->count(), 3000);
    EXPECT_EQ(many->ChildNode(2999)->Image(), 1);
    // The same cache key shows that the row uses the shared tick icon and not one made for itself.
    EXPECT_EQ(dialog.Tree->data(dialog.Tree->indexFromItem(many->ChildNode(2999)), Qt::DecorationRole).value<QIcon>().cacheKey(),
              dialog.Tree->ImageIcon(1).cacheKey());

    // Untick all but the first three, then fetch those: each leaves the list and its tick goes.
    dialog.TreeViewDblClick(many);
    for (int i = 0; i < 3; ++i)
        dialog.TreeViewDblClick(many->ChildNode(i));
    ASSERT_EQ(dialog.ListBoxSelected->count(), 3);
    // The manager finds a node from its template data through an index. The batch uses up rows one
    // after the other, and the index must still lead to the right nodes.
    EXPECT_EQ(dialog.Manager().FindNode(*dialog.Tree, many->ChildNode(1)->Info()), many->ChildNode(1));
    dialog.EditDstDir->setText(Target.Path());
    dialog.ButtonStartDownloadClick();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Target.Read(QStringLiteral("t%1.sha").arg(i)), "package " + QByteArray::number(i));
        EXPECT_EQ(many->ChildNode(i)->Image(), 0);
    }
    EXPECT_EQ(dialog.ListBoxSelected->count(), 0);
    EXPECT_EQ(dialog.LabelProcessTotal->text(), u"0K");
    // A node that goes is forgotten by the index.
    const TQvDownloadInfo *gone = many->ChildNode(5)->Info();
    dialog.Manager().DeleteNode(*dialog.Tree, many->ChildNode(5));
    EXPECT_EQ(dialog.Manager().FindNode(*dialog.Tree, gone), nullptr);
}

TEST_F(DownloadDialog, PreviewsHaveTheirOwnBoundAndStayBytes)
{
    // A good picture padded past the previews' bound: refused while it arrives.
    Serve("birthday/card1.jpg", Jpeg(QColor(220, 0, 0)) + QByteArray(int(MaxPreviewBytes), '\0'));
    TFormDownloadElements dialog;
    TDownloadItem *birthday = OpenCategory(dialog, QStringLiteral("Birthday"));
    dialog.TreeViewRDblClick(birthday->ChildNode(0));
    EXPECT_TRUE(birthday->ChildNode(0)->Info()->Preview.isNull());
    EXPECT_EQ(dialog.Manager().LastOutcome().Error, NetError::Protocol);

    // A binary body is never copied into text; the picture takes it from the manager.
    const QByteArray picture = Jpeg(QColor(0, 200, 0));
    Serve("birthday/card3.jpg", picture);
    // The view is declared first because the manager works with it and must be destroyed before
    // it.
    TDownloadProgressView view;
    TDownloadManager manager(view, nullptr);
    manager.SetBaseAddress(birthday->ChildNode(2)->Info()->Address);
    // The path goes in as the request and comes back as the place for a text reply. For a binary
    // reply it comes back empty, and the bytes wait in the manager.
    QString path = PreviewRequestPath(birthday->ChildNode(2)->Info()->Path);
    ASSERT_TRUE(manager.Download(path, QString(), THttpReplyKind::Binary, MaxPreviewBytes))
        << manager.LastOutcome().ErrorText.toStdString();
    EXPECT_TRUE(path.isEmpty());
    EXPECT_EQ(manager.TakeBody(), picture);
    // TakeBody() hands the bytes over instead of copying them, so the manager holds nothing
    // afterwards and a second call would find no picture.
    EXPECT_TRUE(manager.LastOutcome().Body.isEmpty());
}

TEST_F(DownloadDialog, TheTreeShowsWholeNamesWithTheirTooltips)
{
    TFormDownloadElements dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    TDownloadItem *birthday = OpenCategory(dialog, QStringLiteral("Birthday"));
    QApplication::processEvents();
    ASSERT_NE(birthday, nullptr);
    const QFontMetrics metrics(dialog.TreeView->font());
    // Checks one category and one template, which differ in depth and in the length of their text.
    for (TDownloadItem *node : {birthday, birthday->ChildNode(2)}) {
        const QModelIndex index = dialog.Tree->indexFromItem(node);
        const QRect rect = dialog.TreeView->visualRect(index);
        // Tick, gap and the whole text inside the row, and the row inside the view.
        EXPECT_GE(rect.width(), metrics.horizontalAdvance(node->text()) + 16) << node->text().toStdString();
        EXPECT_LE(rect.right(), dialog.TreeView->viewport()->width()) << node->text().toStdString();
        EXPECT_EQ(dialog.Tree->data(index, Qt::ToolTipRole).toString(), node->text());
    }
    // The panes share a splitter; the tree starts with the most room.
    const QList<int> sizes = dialog.Splitter->sizes();
    ASSERT_EQ(sizes.size(), 3);
    EXPECT_GT(sizes[0], sizes[2]);
}

TEST_F(DownloadDialog, HostileListNamesNeverLeaveTheDestination)
{
    // Seven lines, six of them with a name that could point to another folder or is no usable file
    // name: an encoded slash, backslashes, dots alone, a drive letter, a control character and
    // upward steps. The escape \x07 ends at the slash, which is no hex digit.
    Serve("many/fileslist.eng", "..%2f/Encoded/10/1\n..\\..\\evil/Back/10/1\n.../Dots/10/1\nc:win/Drive/10/1\n"
                                "bell\x07/Bell/10/1\nsafe/Safe/10/1\n../../../tmp/evil/Up/10/1\n");
    Serve("many/safe.sha", "safe package");
    TFormDownloadElements dialog;
    TDownloadItem *many = OpenCategory(dialog, QStringLiteral("Many"));
    // The lines are dropped when the list is read, so such a name reaches neither the tree nor the
    // batch.
    ASSERT_EQ(many->rowCount(), 1);
    EXPECT_EQ(many->ChildNode(0)->Info()->Name, u"safe.sha");
    dialog.TreeViewDblClick(many);
    dialog.EditDstDir->setText(Target.File(QStringLiteral("dst")));
    Dialogs.QueueAnswer(IDOK);
    dialog.ButtonStartDownloadClick();
    EXPECT_EQ(Target.Read(QStringLiteral("dst/safe.sha")), "safe package");
    // Looks at the folder above the destination: nothing but dst may have appeared there.
    EXPECT_EQ(QDir(Target.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("dst")});
}

TEST_F(DownloadDialog, NamesWithReservedCharactersFetchTheirOwnFiles)
{
    const QStringList names = {QStringLiteral("a b"), QStringLiteral("a#b"), QStringLiteral("a?b"), QStringLiteral("a%b"),
                               QStringLiteral("grüße")};
    // Matches the names by position. The last one is encoded from its UTF-8 bytes, two for ü and
    // two for ß. The hex digits are expected in capitals although the rest of the path is in lower
    // case.
    const QList<QByteArray> requested = {"a%20b", "a%23b", "a%3Fb", "a%25b", "gr%C3%BC%C3%9Fe"};
    QByteArray list;
    for (int i = 0; i < names.size(); ++i) {
        list += names[i].toUtf8() + "/Name " + QByteArray::number(i) + "/10/1\n";
        Serve("many/" + requested[i] + ".sha", "package " + QByteArray::number(i));
    }
    Serve("many/fileslist.eng", list);
    // This is what the server would be asked for if # or ? were sent as they are: everything after
    // "a" would be taken as a fragment or a query. The different content makes such a mix-up
    // visible.
    Serve("many/a", "the wrong resource");
    TFormDownloadElements dialog;
    TDownloadItem *many = OpenCategory(dialog, QStringLiteral("Many"));
    ASSERT_EQ(many->rowCount(), names.size());
    dialog.TreeViewDblClick(many);
    dialog.EditDstDir->setText(Target.Path());
    dialog.ButtonStartDownloadClick();
    for (int i = 0; i < names.size(); ++i) {
        // On disk the names keep their real characters; the encoding belongs to the request alone.
        EXPECT_EQ(Target.Read(names[i] + QStringLiteral(".sha")), "package " + QByteArray::number(i)) << names[i].toStdString();
        EXPECT_TRUE(Server.RequestedPaths().contains(QStringLiteral("/pub/readyforms/23/many/") + QString::fromLatin1(requested[i]) +
                                                     QStringLiteral(".sha")));
    }
    EXPECT_EQ(QDir(Target.Path()).entryList(QDir::Files | QDir::Hidden).size(), names.size());
    EXPECT_EQ(dialog.ListBoxSelected->count(), 0);
}

TEST_F(DownloadDialog, PublisherThatIsNotAWebAddress)
{
    // The first text is no address at all; the other two are proper addresses of schemes that are
    // not served over HTTP.
    for (const char *address : {"not a url at all", "ftp://files.example/pub/", "file:///etc/"}) {
        WriteInet(QString::fromUtf8(address));
        // The service is shared by the three rounds, so the earlier messages are cleared for
        // value(0) to be the message of this round, and the handler is set again.
        Dialogs.Clear();
        Dialogs.SetUnexpectedHandler([](const QString &) {});
        TFormDownloadElements dialog;
        TDownloadItem *publisher = dialog.Tree->TopNode(0);
        ASSERT_NE(publisher, nullptr) << address;
        Expand(dialog, publisher);
        // The address is examined when the publisher is expanded: message 74 appears, the status
        // stays at -1 as before the first opening, and the node closes again with a placeholder
        // below it.
        EXPECT_EQ(Messages().value(0), u"M74") << address;
        EXPECT_EQ(publisher->Info()->Status, u"-1");
        EXPECT_FALSE(dialog.TreeView->isExpanded(dialog.Tree->indexFromItem(publisher)));
        EXPECT_NE(Child(publisher, QStringLiteral("C262")), nullptr);
        EXPECT_TRUE(Server.RequestedPaths().isEmpty());
    }
}

TEST_F(DownloadDialog, EmptyPackageCountsAsFetched)
{
    // A successful reply without content is no failure: the template leaves the list and the
    // report is sent, but no empty file is written.
    Server.Serve("/pub/readyforms/23/birthday/card2.sha", TLocalReply(200, QByteArray()));
    TFormDownloadElements dialog;
    TDownloadItem *birthday = OpenCategory(dialog, QStringLiteral("Birthday"));
    dialog.TreeViewDblClick(birthday->ChildNode(1));
    dialog.EditDstDir->setText(Target.Path());
    dialog.ButtonStartDownloadClick();
    EXPECT_EQ(dialog.ListBoxSelected->count(), 0);
    EXPECT_FALSE(QFile::exists(Target.File(QStringLiteral("card2.sha"))));
    EXPECT_TRUE(dialog.ReportSent());
}

TEST_F(DownloadDialog, TwoPublishersOnTwoHosts)
{
    TLocalHttpServer second;
    ASSERT_TRUE(second.Start());
    second.Serve("/other/readyforms/23/birthday/fileslist.eng", TLocalReply(200, "o1/Other/5/5\n"));
    second.Serve("/other/readyforms/23/birthday/o1.sha", TLocalReply(200, "other package"));
    // The second address has no slash at its end. The manager adds one to its base address, while
    // the template keeps the text as written; both forms are checked below.
    Program.Write(QStringLiteral("Interf/inet.ini"),
                  "[Publishers]\n1=" + Server.BaseUrl().toUtf8() + "pub/;First;-;\n2=" + second.BaseUrl().toUtf8() +
                      "other;Second;-;\n");
    TFormDownloadElements dialog;
    ASSERT_EQ(dialog.Tree->TopCount(), 2);
    TDownloadItem *first = OpenCategory(dialog, QStringLiteral("Birthday"));
    TDownloadItem *publisher2 = dialog.Tree->TopNode(1);
    // OpenCategory() works on the first publisher, so the second is opened step by step. Both show
    // the same partitions, since these come from the local ini file.
    Expand(dialog, publisher2);
    EXPECT_EQ(dialog.Manager().BaseAddress(), second.BaseUrl() + QStringLiteral("other/"));
    TDownloadItem *cards = Child(publisher2, QStringLiteral("Greeting Cards"));
    Expand(dialog, cards);
    TDownloadItem *other = Child(cards, QStringLiteral("Birthday"));
    Expand(dialog, other);
    ASSERT_EQ(other->rowCount(), 1);
    EXPECT_EQ(other->ChildNode(0)->Info()->Address, second.BaseUrl() + QStringLiteral("other"));
    // One template of each publisher; the batch fetches each from its own host.
    dialog.TreeViewDblClick(first->ChildNode(0));
    dialog.TreeViewDblClick(other->ChildNode(0));
    ASSERT_EQ(dialog.ListBoxSelected->count(), 2);
    dialog.EditDstDir->setText(Target.Path());
    dialog.ButtonStartDownloadClick();
    EXPECT_EQ(Target.Read(QStringLiteral("card1.sha")), Package[1]);
    EXPECT_EQ(Target.Read(QStringLiteral("o1.sha")), "other package");
    EXPECT_TRUE(second.RequestedPaths().contains(QStringLiteral("/other/readyforms/23/birthday/o1.sha")));
    EXPECT_FALSE(Server.RequestedPaths().contains(QStringLiteral("/pub/readyforms/23/birthday/o1.sha")));
}

TEST_F(DownloadDialog, HoverShowsTheFetchedPreviewAndItsMark)
{
    TFormDownloadElements dialog;
    dialog.show();
    TDownloadItem *birthday = OpenCategory(dialog, QStringLiteral("Birthday"));
    TDownloadItem *card1 = birthday->ChildNode(0);
    TDownloadItem *card2 = birthday->ChildNode(1);
    dialog.TreeViewRDblClick(card1);
    QApplication::processEvents();
    const QPoint over2 = dialog.TreeView->visualRect(dialog.Tree->indexFromItem(card2)).center();
    const QPoint over1 = dialog.TreeView->visualRect(dialog.Tree->indexFromItem(card1)).center();
    // The fetched preview of card 1 may still be shown, so moving over a template without one has
    // to clear the picture and the mark.
    dialog.TreeViewMouseMove(over2);   // no preview: nothing shown
    EXPECT_TRUE(dialog.ImagePreview->pixmap().isNull());
    EXPECT_TRUE(dialog.ImageChecking->isHidden());
    dialog.TreeViewMouseMove(over1);
    EXPECT_FALSE(dialog.ImagePreview->pixmap().isNull());
    EXPECT_FALSE(dialog.ImageChecking->isHidden());
    // The picture of the empty mark, kept for comparison: ticking the template must change the
    // mark at once, without another mouse move.
    const QImage unticked = dialog.ImageChecking->pixmap().toImage();
    dialog.TreeViewDblClick(card1);
    EXPECT_NE(dialog.ImageChecking->pixmap().toImage(), unticked);
    dialog.TreeViewMouseLeave();
    EXPECT_TRUE(dialog.ImagePreview->pixmap().isNull());
    EXPECT_TRUE(dialog.ImageChecking->isHidden());
}

TEST_F(DownloadDialog, SingleLinePartitionPointsAtItsSubCategories)
{
    // Written before the dialog is created. With this file the single category line of Labels gets
    // no node of its own, and its sub-categories stand directly below the partition; without the
    // file the partition stays empty.
    Program.Write(QStringLiteral("categoryDB/4/address/Category.wiz"), "[category]\nsmall=Small;\nlarge=Large;\n");
    TFormDownloadElements dialog;
    dialog.show();
    TDownloadItem *labels = Child(dialog.Tree->TopNode(0), QStringLiteral("Labels"));
    Expand(dialog, dialog.Tree->TopNode(0));
    Expand(dialog, labels);
    ASSERT_EQ(labels->rowCount(), 2);
    EXPECT_EQ(labels->ChildNode(0)->Info()->Kind, dkSubCategory);
    EXPECT_EQ(labels->ChildNode(1)->Info()->Path, u"4/address/large/");

    // A double click on a label marks; it never collapses the node.
    QApplication::processEvents();
    const QModelIndex index = dialog.Tree->indexFromItem(labels);
    ASSERT_TRUE(dialog.TreeView->isExpanded(index));
    const QPointF at = dialog.TreeView->visualRect(index).center();
    // A real double click begins with a press, and Qt's item views expect one on the same item, so
    // both events are sent. By default the tree view would close an expanded node here.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonDblClick}) {
        QMouseEvent event(type, at, dialog.TreeView->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dialog.TreeView->viewport(), &event);
    }
    EXPECT_TRUE(dialog.TreeView->isExpanded(index));
}

// The whole road through the window: mouse on the tree, a package selected, the DownLoad
// button, the written bytes and the thumbnail's pixels.
TEST_F(DownloadDialog, EndToEndThroughTheWindow)
{
    TFormDownloadElements dialog;
    dialog.show();
    TDownloadItem *birthday = OpenCategory(dialog, QStringLiteral("Birthday"));
    QApplication::processEvents();
    // Sends the press and the double click straight to the viewport, where the tree receives its
    // mouse input. The modifiers decide the meaning: Ctrl fetches the preview and leaves the
    // selection alone.
    const auto doubleClick = [&](TDownloadItem *node, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
        const QRect rect = dialog.TreeView->visualRect(dialog.Tree->indexFromItem(node));
        const QPointF at = rect.center();
        QMouseEvent press(QEvent::MouseButtonPress, at, dialog.TreeView->viewport()->mapToGlobal(at), button, button, modifiers);
        QApplication::sendEvent(dialog.TreeView->viewport(), &press);
        QMouseEvent twice(QEvent::MouseButtonDblClick, at, dialog.TreeView->viewport()->mapToGlobal(at), button, button, modifiers);
        QApplication::sendEvent(dialog.TreeView->viewport(), &twice);
    };
    TDownloadItem *card1 = birthday->ChildNode(0);
    doubleClick(card1, Qt::LeftButton, Qt::ControlModifier);   // Ctrl: the preview
    EXPECT_FALSE(card1->Info()->Selected);
    doubleClick(card1, Qt::LeftButton, Qt::NoModifier);        // plain: select
    EXPECT_TRUE(card1->Info()->Selected);
    ASSERT_EQ(dialog.ListBoxSelected->count(), 1);

    // Lets the pane take over the new preview and tick before its pixels are read.
    QApplication::processEvents();
    QLabel *thumbnail = dialog.ThumbnailPicture(0);
    ASSERT_NE(thumbnail, nullptr);
    const QImage grabbed = thumbnail->grab().toImage();
    // The middle is taken from the size of the grabbed image, which can exceed 100 pixels on a
    // screen with scaling. The red of 220 may differ by up to 12 after JPEG compression and
    // scaling.
    const QColor centre = grabbed.pixelColor(grabbed.width() / 2, grabbed.height() / 2);
    EXPECT_NEAR(centre.red(), 220, 12);
    EXPECT_LT(centre.green(), 20);
    const QImage mark = dialog.ThumbnailMark(0)->grab().toImage();
    EXPECT_NE(mark.pixelColor(8, 8), QColor(Qt::white));   // the tick is drawn

    dialog.EditDstDir->setText(Target.Path());
    ASSERT_TRUE(dialog.ButtonStartDownLoad->isVisible());
    dialog.ButtonStartDownLoad->click();
    EXPECT_EQ(Target.Read(QStringLiteral("card1.sha")), Package[1]);
    EXPECT_EQ(dialog.ListBoxSelected->count(), 0);
    // With the list empty there is nothing left to fetch, so the button disappears again.
    EXPECT_FALSE(dialog.ButtonStartDownLoad->isVisible());
}

TEST_F(DownloadDialog, TheInternetMenuOpensTheDialog)
{
    bool shown = false;
    // The dialog is modal, so InetShowDownload() returns after it has been closed. The timer fires
    // inside its event loop, notes the dialog's name and closes it; without the close the test
    // would hang.
    QTimer::singleShot(0, [&] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            shown = dialog->objectName() == u"FormDownloadElements";
            dialog->close();
        }
    });
    InetShowDownload();
    EXPECT_TRUE(shown);
}

} // namespace
