// The links of the internet menu: section HOMESITES of inet.ini, and what may be opened.
#include "exchange/InetCommands.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/ui/ShellOpen.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

#include <memory>

namespace {

// Each test runs with the interface folder set to its own temporary folder and with link opening
// redirected into Opened, so no real browser or mail program starts. A test writes inet.ini, calls
// a command and compares Opened, which also fixes the order of the openings.
class InetLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTessaroGlobals();
        TessaroGlobals().Param.InterfaceFolder = FDir.Path();
        // The handler captures this, so it must not outlive the fixture. Returning true reports
        // the opening as successful to the caller.
        FPrevious = std::make_unique<TShellOpenScope>([this](const QUrl &url) {
            Opened.append(url.toString());
            return true;
        });
    }
    void TearDown() override
    {
        // The redirection goes first, while Opened still exists.
        FPrevious.reset();
        ResetTessaroGlobals();
    }
    void WriteInet(const QByteArray &text) { FDir.Write(QStringLiteral("inet.ini"), text); }

    TTempFolder FDir;
    QStringList Opened;
    std::unique_ptr<TShellOpenScope> FPrevious;
};

TEST_F(InetLinks, OnlyWebAndMailAddressesOpen)
{
    const std::pair<const char *, bool> cases[] = {
        {"https://www.example.org/cards", true},
        {"http://example.org", true},
        {"HTTP://EXAMPLE.ORG/", true},
        {"mailto:friend@example.org", true},
        {"  https://example.org/  ", true},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"c:\\program files\\x.exe", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"mailto:", false},
        {"", false},
        {"ftp://example.org/", false},
    };
    for (const auto &[address, openable] : cases)
        EXPECT_EQ(IsOpenableLink(QString::fromUtf8(address)), openable) << address;
}

TEST_F(InetLinks, LinkKeysOpenOnlyWhenSet)
{
    InetOpenSiteLink(QStringLiteral("play.url"));  // no inet.ini at all
    EXPECT_TRUE(Opened.isEmpty());
    // Section and key are written in another case than the code asks for and must still match. Of
    // the five calls below, the empty value, the path and the absent key open nothing, which
    // leaves two entries.
    WriteInet("[homesites]\nWebsite.URL=https://www.example.org/\nmoregames.url=\n"
              "tellafriend.url=/bin/sh\nsubscribe.url=mailto:news@example.org\n");
    InetOpenSiteLink(QStringLiteral("website.url"));
    InetOpenSiteLink(QStringLiteral("moregames.url"));
    InetOpenSiteLink(QStringLiteral("tellafriend.url"));
    InetOpenSiteLink(QStringLiteral("subscribe.url"));
    InetOpenSiteLink(QStringLiteral("absent.url"));
    EXPECT_EQ(Opened, (QStringList{QStringLiteral("https://www.example.org/"), QStringLiteral("mailto:news@example.org")}));
}

TEST_F(InetLinks, SiteCommandsFallBackOnTheMakersSite)
{
    InetOpenHomeSite();
    WriteInet("[HOMESITES]\nroot=https://root.example/\ndownload=https://down.example/\n");
    InetOpenHomeSite();
    InetOpenSiteDownload();
    // The file has no entry for this command, so it falls back on the maker's site and not on
    // root.
    InetOpenSiteFaq();
    EXPECT_EQ(Opened, (QStringList{MakerWebSite(), QStringLiteral("https://root.example/"),
                                   QStringLiteral("https://down.example/"), MakerWebSite()}));
}

TEST_F(InetLinks, NoInterfaceFolderMeansNoSettingsFile)
{
    // After a failed folder setup the interface folder is unknown: an inet.ini in whatever
    // folder the program was started from is not the program's and is never read.
    WriteInet("[HOMESITES]\nplay.url=https://stray.example/\nroot=https://stray.example/\n");
    const QString previous = QDir::currentPath();
    // With an empty folder name a relative lookup would now find the stray file, and that is what
    // this test rules out.
    ASSERT_TRUE(QDir::setCurrent(FDir.Path()));
    TessaroGlobals().Param.InterfaceFolder.clear();
    InetOpenSiteLink(QStringLiteral("play.url"));
    InetOpenHomeSite();
    // The current folder belongs to the whole process, so it is restored before the check.
    QDir::setCurrent(previous);
    EXPECT_EQ(Opened, QStringList{MakerWebSite()});
}

TEST_F(InetLinks, ExchangeWindowsDoNothingYet)
{
    InetSendEMail();
    InetShowUpload();
    InetShowPublisherMessages();
    EXPECT_TRUE(Opened.isEmpty());
}

} // namespace
