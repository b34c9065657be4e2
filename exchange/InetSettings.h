#pragma once
// "inet.ini" of the interface folder: the publishers, the report and upload addresses, the
// language extension of remote lists, the register of downloaded publisher messages, the
// web links, the mail server defaults and the two choice lists of the upload window.
//
// Read and written with the profile semantics of TIniFile: names case-insensitive, a missing
// file, section or key gives the default, a write creates what is missing.
#include "platform/rt/IniFile.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One publisher: a value "address;caption;extra;" of section Publishers.
struct TServerHat {
    QString Address;
    QString Caption;
    QString Extra;
};

// A valid publisher value has all three ";" and does not begin with "#" (an empty value
// counts as "#"); anything else switches the line off.
std::optional<TServerHat> ParsePublisherValue(const QString &value);

class TInetSettings {
public:
    struct TMessageEntry {
        QString Id;
        QString Caption;
    };

    explicit TInetSettings(const QString &fileName);
    // "inet.ini" in the program's interface folder.
    static QString DefaultFileName();
    // The built-in addresses used when the file names none.
    static QString DefaultCGIServer();
    static QString DefaultServerPost();

    TIniFile &Ini() { return FIni; }
    const TIniFile &Ini() const { return FIni; }
    bool FileExists() const;

    // The values of section Publishers in line order, valid or not.
    QStringList PublisherValues() const;
    std::vector<TServerHat> Publishers() const;
    QString CGIServer() const;
    QString ServerPost() const;
    QString LangExt() const;
    // The text before the first ";", with a trailing '/'.
    QString MessagesDirName() const;

    std::vector<TMessageEntry> Messages() const;
    bool IsMessageDownloaded(const QString &id) const;
    // Throws EIniWriteError when the file cannot be written.
    void RegisterMessage(const QString &id, const QString &caption);

    QString HomeSite(const QString &key, const QString &def) const;

    QString UserMailServer() const;
    int UserMailPort() const;   // 0 when missing or not a whole number
    // Only when the file exists; false when it could not be written.
    bool WriteUserMail(const QString &server, int port);
    QString MailServer() const;
    std::optional<int> MailPort() const;   // none when missing or not a whole number

    QStringList ChoiceList(const QString &section) const;   // "T Sex", "T Age"

private:
    TIniFile FIni;
};
