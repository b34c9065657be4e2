/*
 * Turns the text of one INI file into typed values and writes a few back, all through FIni. The
 * class keeps no parsed copy: a getter asks FIni again on each call, then splits or converts what
 * it gets. Lists come from whole sections, where the text after a line's first '=' counts and, for
 * publishers and messages, is split at ';'. RegisterMessage and WriteUserMail write to the same
 * sections that the message and user mail getters read.
 */
#include "exchange/InetSettings.h"

#include "foundation/state/TessaroGlobal.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString SecPublishers = QStringLiteral("Publishers");
const QString SecServers = QStringLiteral("Servers");
const QString SecMessages = QStringLiteral("Messages");
const QString SecUserMail = QStringLiteral("USERMAIL");
const QString SecMail = QStringLiteral("MAIL");

// Blanks around the number are allowed, other text is not: " 25 " gives 25, while "25x", "0x19",
// an empty text or a value beyond int gives none.
std::optional<int> WholeNumber(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

std::optional<TServerHat> ParsePublisherValue(const QString &value)
{
    if (value.isEmpty() || value.startsWith(u'#'))
        return std::nullopt;
    const QStringList fields = value.split(u';');
    // The piece after the last ";" counts as a field, so "a;b;c;" splits into four and passes,
    // while "a;b;c" gives three and fails. Empty fields pass.
    if (fields.size() < 4)   // three ";" at least
        return std::nullopt;
    return TServerHat{fields[0], fields[1], fields[2]};
}

TInetSettings::TInetSettings(const QString &fileName) : FIni(fileName) {}

QString TInetSettings::DefaultFileName() { return TessaroGlobals().Param.InterfaceFolder + QStringLiteral("inet.ini"); }

QString TInetSettings::DefaultCGIServer()
{
    return QStringLiteral("https://templates.zelvarine.example/cgi-bin/k7700/vvserver?vvtype=");
}

QString TInetSettings::DefaultServerPost()
{
    return QStringLiteral("https://templates.zelvarine.example/cgi-bin/k7700/vvpost");
}

bool TInetSettings::FileExists() const { return QFileInfo(FIni.FileName()).isFile(); }

QStringList TInetSettings::PublisherValues() const
{
    QStringList lines;
    FIni.ReadSectionValues(SecPublishers, lines);
    QStringList values;
    // Only the first '=' separates, so an address with '=' in its query stays whole. A line
    // without one gives -1 + 1 = 0 and is kept entirely.
    for (const QString &line : lines)
        values.append(line.mid(line.indexOf(u'=') + 1));
    return values;
}

std::vector<TServerHat> TInetSettings::Publishers() const
{
    std::vector<TServerHat> list;
    // Switched-off lines are skipped, so a position here need not match one in PublisherValues.
    for (const QString &value : PublisherValues())
        if (auto hat = ParsePublisherValue(value))
            list.push_back(*hat);
    return list;
}

QString TInetSettings::CGIServer() const { return FIni.ReadString(SecServers, QStringLiteral("CGIServer"), DefaultCGIServer()); }

QString TInetSettings::ServerPost() const { return FIni.ReadString(SecServers, QStringLiteral("ServerPost"), DefaultServerPost()); }

QString TInetSettings::LangExt() const { return FIni.ReadString(QStringLiteral("Language"), QStringLiteral("LangExt"), QStringLiteral(".eng")); }

QString TInetSettings::MessagesDirName() const
{
    QString folder = FIni.ReadString(QStringLiteral("DIRECTORIES"), QStringLiteral("MessagesDirName"), QStringLiteral("MESSAGES"));
    // The cut comes first so that the '/' lands on the folder name: "Inbox\;note" becomes
    // "Inbox\", then "Inbox/", and gets no second slash.
    folder = folder.left(folder.indexOf(u';') < 0 ? folder.size() : folder.indexOf(u';'));
    folder.replace(u'\\', u'/');
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

std::vector<TInetSettings::TMessageEntry> TInetSettings::Messages() const
{
    QStringList lines;
    FIni.ReadSectionValues(SecMessages, lines);
    std::vector<TMessageEntry> list;
    for (const QString &line : lines) {
        const QStringList fields = line.mid(line.indexOf(u'=') + 1).split(u';');
        if (fields.size() >= 2 && !fields[0].isEmpty() && !fields[1].isEmpty())
            list.push_back({fields[0], fields[1]});
    }
    return list;
}

bool TInetSettings::IsMessageDownloaded(const QString &id) const { return !FIni.ReadString(SecMessages, id).isEmpty(); }

void TInetSettings::RegisterMessage(const QString &id, const QString &caption)
{
    // The id is stored twice: IsMessageDownloaded looks it up as the key, Messages takes it from
    // the value. Id 12 with caption News gives 12=12;News;.
    FIni.WriteString(SecMessages, id, id + u';' + caption + u';');
}

QString TInetSettings::HomeSite(const QString &key, const QString &def) const
{
    return FIni.ReadString(QStringLiteral("HOMESITES"), key, def);
}

QString TInetSettings::UserMailServer() const { return FIni.ReadString(SecUserMail, QStringLiteral("Server")); }

int TInetSettings::UserMailPort() const { return WholeNumber(FIni.ReadString(SecUserMail, QStringLiteral("Port"))).value_or(0); }

bool TInetSettings::WriteUserMail(const QString &server, int port)
{
    if (!FileExists())
        return false;
    QFile file(FIni.FileName());
    // Adds the owner's write permission first, because a read-only file would refuse the writes
    // below.
    file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
    try {
        FIni.WriteString(SecUserMail, QStringLiteral("Server"), server);
        FIni.WriteInteger(SecUserMail, QStringLiteral("Port"), port);
    } catch (const EIniWriteError &) {
        return false;
    }
    return true;
}

QString TInetSettings::MailServer() const { return FIni.ReadString(SecMail, QStringLiteral("Server")); }

std::optional<int> TInetSettings::MailPort() const { return WholeNumber(FIni.ReadString(SecMail, QStringLiteral("Port"))); }

QStringList TInetSettings::ChoiceList(const QString &section) const
{
    QStringList lines;
    FIni.ReadSectionValues(section, lines);
    QStringList values;
    for (const QString &line : lines)
        values.append(line.mid(line.indexOf(u'=') + 1));
    return values;
}
