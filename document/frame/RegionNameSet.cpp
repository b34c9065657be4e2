/*
 * Folds a name into its lookup key one UTF-16 unit at a time, so "Text1" and "TEXT1" both give
 * "text1".
 */
#include "document/frame/RegionNameSet.h"

QString TRegionNameSet::Key(const QString &name)
{
    QString key(name.size(), Qt::Uninitialized);
    QChar *out = key.data();
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            *out++ = QChar(u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u);
        else
            *out++ = c.isSurrogate() ? QChar(0xD800) : c.toCaseFolded();
    }
    return key;
}
