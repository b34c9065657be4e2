#include "foundation/state/TextLists.h"

#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/TextCodec.h"

#include <QFile>

void ParseTextListLines(const QStringList &lines, QStringList &messages, QStringList &captions)
{
    for (QString line : lines) {
        // An over-long line is cut short rather than dropped: dropping it would give every
        // later message the number of the one before.
        if (line.size() > MaxTextListLine)
            line.truncate(MaxTextListLine);
        TrimLeadingSeparators(line);
        if (line.isEmpty() || line[0] == u';')
            continue;
        if (SameStart(line, QStringLiteral("mess"))) {
            if (ExtractFieldValue(line))
                continue; // no ':' - not a message, and it does not take a number
            messages.append(line);
        }
        // A message whose value itself reads like a caption line counts as a caption too.
        if (SameStart(line, QStringLiteral("caption")) && !ExtractFieldValue(line))
            captions.append(line);
    }
}

bool ReadTextLists(const QString &path, QStringList &messages, QStringList &captions)
{
    captions.clear();
    messages.clear();
    messages.append(QString());

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.read(MaxTextListFile);
    const bool complete = file.error() == QFileDevice::NoError && file.atEnd();
    QString text = DecodeText8(bytes);
    if (!complete) {
        // The last line read may be cut short; it is not taken.
        const qsizetype lastBreak = std::max(text.lastIndexOf(u'\n'), text.lastIndexOf(u'\r'));
        text.truncate(std::max<qsizetype>(0, lastBreak));
    }
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    ParseTextListLines(text.split(u'\n'), messages, captions);
    return complete;
}
