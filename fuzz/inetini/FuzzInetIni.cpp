// Feeds arbitrary bytes to the reader of "inet.ini": publishers, addresses, the message
// register, mail defaults and choice lists.
#include "exchange/InetSettings.h"
#include "fuzz/common/FuzzInputFile.h"

#include <cstddef>
#include <cstdint>

// The parsed values are discarded and nothing is compared, so an input fails only by crashing,
// hanging or tripping a sanitizer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = WriteFuzzInputFile(data, size, QStringLiteral("inet.ini"));
    // Without a path there is no file to parse, so the input is skipped.
    if (path.isEmpty())
        return 0;
    const TInetSettings ini(path);
    for (const QString &value : ini.PublisherValues())
        (void)ParsePublisherValue(value);
    (void)ini.Publishers();
    (void)ini.CGIServer();
    (void)ini.ServerPost();
    (void)ini.LangExt();
    (void)ini.MessagesDirName();
    // Ids come from the parsed register itself, so the lookup runs on whatever ids the input
    // produced.
    for (const auto &entry : ini.Messages())
        (void)ini.IsMessageDownloaded(entry.Id);
    (void)ini.HomeSite(QStringLiteral("root"), QString());
    (void)ini.UserMailPort();
    (void)ini.MailPort();
    (void)ini.ChoiceList(QStringLiteral("T Sex"));
    (void)ini.ChoiceList(QStringLiteral("T Age"));
    return 0;
}
