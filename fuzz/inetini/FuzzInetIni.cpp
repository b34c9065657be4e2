// Feeds arbitrary bytes to the reader of "inet.ini": publishers, addresses, the message
// register, mail defaults and choice lists.
#include "exchange/InetSettings.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir(QStringLiteral("/dev/shm/fuzz-inetini-XXXXXX"));
    const QString path = dir.path() + QStringLiteral("/inet.ini");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    const TInetSettings ini(path);
    for (const QString &value : ini.PublisherValues())
        (void)ParsePublisherValue(value);
    (void)ini.Publishers();
    (void)ini.CGIServer();
    (void)ini.ServerPost();
    (void)ini.LangExt();
    (void)ini.MessagesDirName();
    for (const auto &entry : ini.Messages())
        (void)ini.IsMessageDownloaded(entry.Id);
    (void)ini.HomeSite(QStringLiteral("root"), QString());
    (void)ini.UserMailPort();
    (void)ini.MailPort();
    (void)ini.ChoiceList(QStringLiteral("T Sex"));
    (void)ini.ChoiceList(QStringLiteral("T Age"));
    return 0;
}
