#include "document/frame/RegionNameSet.h"

QString TRegionNameSet::Key(const QString &name)
{
    QString key(name.size(), Qt::Uninitialized);
    QChar *out = key.data();
    for (const QChar c : name)
        *out++ = c.isSurrogate() ? QChar(0xD800) : c.toCaseFolded();
    return key;
}
