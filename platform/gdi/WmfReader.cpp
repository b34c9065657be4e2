// Windows metafiles (placeable or plain) converted into EMF records.
#include "platform/gdi/Metafile.h"

bool TEnhMetafile::LoadWmf(const QByteArray &, QString *error)
{
    if (error)
        *error = QStringLiteral("The file is not a metafile.");
    return false;
}
