#include "exchange/InetCommands.h"

#include "foundation/TessaroGlobal.h"
#include "platform/rt/IniFile.h"
#include "platform/ui/ShellOpen.h"

#include <QUrl>

namespace {

QString InetIniPath() { return TessaroGlobals().Param.InterfaceFolder + QStringLiteral("inet.ini"); }

void OpenHomeSiteKey(const char *key)
{
    OpenLinkAddress(ReadHomeSite(QLatin1String(key), MakerWebSite()));
}

} // namespace

// The exchange windows come with their own work; until then the commands do nothing.
void InetSendEMail() {}
void InetShowDownload() {}
void InetShowUpload() {}
void InetShowPublisherMessages() {}

QString MakerWebSite() { return QStringLiteral("https://www.zelvarine.example/tessaro/"); }

QString ReadHomeSite(const QString &key, const QString &def)
{
    // Without the interface folder (a failed start) there is no settings file to read; a
    // bare "inet.ini" would name one in whatever folder the program was started from.
    if (TessaroGlobals().Param.InterfaceFolder.isEmpty())
        return def;
    const TIniFile ini(InetIniPath());
    return ini.ReadString(QStringLiteral("HOMESITES"), key, def);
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
