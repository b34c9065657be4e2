// Feeds arbitrary bytes to the template-list reader and builds what the download tree makes
// of each entry: the node record, its request paths and the package's local name.
#include "exchange/DownloadTree.h"
#include "exchange/TemplateCatalogue.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto entries = ParseFilesList(bytes, 1000);
    for (const TFilesListEntry &entry : entries) {
        TQvDownloadInfo info;
        info.Kind = dkTemplate;
        info.Name = entry.Name + QStringLiteral(".sha");
        info.Path = QStringLiteral("23/birthday/") + info.Name;
        info.Caption = entry.Caption;
        info.Size = entry.Size;
        info.PreviewSize = entry.PreviewSize;
        if (!IsPlainRemoteName(info.Name) || entry.Size < 0 || entry.PreviewSize < 0)
            std::abort();   // the reader let a name or size through that it must drop
        (void)PreviewRequestPath(info.Path);
        (void)PackageRequestPath(info.Path);
        (void)ShownThousands(info.Size);
        (void)RoundedThousands(info.PreviewSize);
    }
    (void)ReportRequestPath(QString::fromUtf8(bytes.left(40)), QString::fromLatin1(bytes.mid(40, 40)), QStringLiteral("1.2.26"));
    return 0;
}
