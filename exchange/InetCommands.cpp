#include "exchange/InetCommands.h"

#include "exchange/FormDownloadElements.h"
#include "exchange/InetSettings.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/ui/ShellOpen.h"

#include <QApplication>
#include <QUrl>

namespace {

QString InetIniPath() { return TInetSettings::DefaultFileName(); }

void OpenHomeSiteKey(const char *key)
{
    OpenLinkAddress(ReadHomeSite(QLatin1String(key), MakerWebSite()));
}

} // namespace

// The other exchange windows come with their own work; until then those commands do nothing.
void InetSendEMail() {}
void InetShowDownload()
{
    // Owned by the main window (the active window when the menu command runs).
    TFormDownloadElements dialog(QApplication::activeWindow());
    dialog.exec();
}
void InetShowUpload() {}
void InetShowPublisherMessages() {}

QString MakerWebSite() { return QStringLiteral("https://www.zelvarine.example/tessaro/"); }

QString ReadHomeSite(const QString &key, const QString &def)
{
    // Without the interface folder (a failed start) there is no settings file to read; a
    // bare "inet.ini" would name one in whatever folder the program was started from.
    if (TessaroGlobals().Param.InterfaceFolder.isEmpty())
        return def;
    return TInetSettings(InetIniPath()).HomeSite(key, def);
}

bool IsOpenableLink(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"mailto")
        return !url.path().isEmpty();
    return (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

bool OpenLinkAddress(const QString &address)
{
    // The file is the user's to edit, but what it names is only ever given to a browser or
    // mail program: a command or a local path never runs from here.
    if (!IsOpenableLink(address))
        return false;
    ShellOpen(address.trimmed());
    return true;
}

void InetOpenHomeSite() { OpenHomeSiteKey("root"); }
void InetOpenSiteDownload() { OpenHomeSiteKey("download"); }
void InetOpenSiteFaq() { OpenHomeSiteKey("faq"); }

void InetOpenSiteLink(const QString &key)
{
    const QString address = ReadHomeSite(key, QString());
    if (!address.isEmpty())
        OpenLinkAddress(address);
}
