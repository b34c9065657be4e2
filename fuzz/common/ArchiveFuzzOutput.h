#pragma once
// The output of the archive fuzz targets: entries are checked and dropped, never written. A name
// or folder that the readers should have refused stops the run.
#include "document/archive/ArchiveSupport.h"

#include <cstdlib>

class TFuzzArchiveOutput : public TArchiveOutput {
public:
    bool WriteEntry(const QStringList &folders, const QString &name, const QByteArray &bytes, QString &path,
                    QString &) override
    {
        Check(folders);
        if (!IsSafeEntryName(name) || bytes.size() > ArchiveLimits::MaxEntrySize)
            std::abort();
        path = folders.join(u'/') + u'/' + name;
        return true;
    }
    bool MakeFolder(const QStringList &folders, QString &) override
    {
        Check(folders);
        return true;
    }

private:
    static void Check(const QStringList &folders)
    {
        for (const QString &folder : folders)
            if (!IsSafeEntryName(folder))
                std::abort();
    }
};
