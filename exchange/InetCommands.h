#pragma once
// The internet menu's commands: the exchange windows and the web links of section HOMESITES
// of "inet.ini" in the interface folder.
//
// The download window is built; the other exchange windows (e-mail, upload, publisher
// messages) are not yet: their entry points exist and return at once without showing anything.
#include <QString>

class QWidget;

void InetSendEMail();
void InetShowDownload();
void InetShowUpload();
void InetShowPublisherMessages();

void InetOpenHomeSite();
void InetOpenSiteDownload();
void InetOpenSiteFaq();
// Opens the address under key when it has one; an absent key or empty value does nothing.
void InetOpenSiteLink(const QString &key);

// The maker's web site, opened by the home-site, site-download and FAQ commands when
// "inet.ini" names no address of its own.
QString MakerWebSite();

// The value of a key of section HOMESITES, def when absent.
QString ReadHomeSite(const QString &key, const QString &def);
// True for the addresses the links may open: http and https with a host, and mailto.
bool IsOpenableLink(const QString &address);
// Opens an address when it is openable; anything else is refused. True when handed on.
bool OpenLinkAddress(const QString &address);
