// The archive commands:
//   archive-pack DESIGN OUT.sha      packs a design file with its placements and its pictures
//                                    into OUT, as named
//   archive-list IN.sha              prints each entry line as stored, one a line
//   archive-unpack IN.sha FOLDER     exit 0 when every entry was unpacked, 1 otherwise
//   download-unpack IN FOLDER        the download archive reader, the same exit rule
#include "document/archive/ArcFiles.h"
#include "document/archive/DesignArchive.h"
#include "document/archive/FormArchiveSource.h"
#include "document/form/PlacementSheet.h"
#include "document/form/QvCustomForm.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/Paths.h"
#include "platform/rt/WorkFolder.h"
#include "tools/devtool/DevCommand.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

int Usage(const char *usage)
{
    std::fprintf(stderr, "usage: tessaro-devtool %s\n", usage);
    return 2;
}

int PackArchive(const QStringList &args)
{
    if (args.size() != 2)
        return Usage("archive-pack DESIGN OUT.sha");
    const QString design = QFileInfo(args[0]).absoluteFilePath();
    if (!QFileInfo(design).isFile()) {
        std::fprintf(stderr, "archive-pack: %s: no such file\n", qPrintable(args[0]));
        return 1;
    }
    try {
        // The design is read as the editor opens it; its archive copy and the work copies of its
        // pictures go to the private work folder.
        auto &globals = TessaroGlobals();
        if (globals.Param.WorkFolder.isEmpty())
            globals.Param.WorkFolder = PrivateWorkFolder();
        TQvCustomForm document;
        // The placements go with it, as Save as archive packs the open design with its sheet.
        TPlacementRecorder sheet;
        if (!document.LoadDocument(&sheet, design, 0)) {
            std::fprintf(stderr, "archive-pack: %s: not a readable design file\n", qPrintable(args[0]));
            return 1;
        }
        TFormArchiveSource source(document, &sheet, ExtractFilePath(design));
        WriteDesignArchive(DesignArchiveFiles(source, QFileInfo(design).completeBaseName()), args[1]);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "archive-pack: %s\n", e.what());
        return 1;
    }
    return 0;
}

int ListArchive(const QStringList &args)
{
    if (args.size() != 1)
        return Usage("archive-list IN.sha");
    QFile file(args[0]);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "archive-list: %s: %s\n", qPrintable(args[0]), qPrintable(file.errorString()));
        return 1;
    }
    TArchiveFrame frame;
    QString error;
    if (!ReadArchiveFrame(file, frame, &error)) {
        std::fprintf(stderr, "archive-list: %s: %s\n", qPrintable(args[0]), qPrintable(error));
        return 1;
    }
    for (const QString &line : frame.Entries)
        std::printf("%s\n", line.toUtf8().constData());
    return 0;
}

int UnpackArchive(const QStringList &args)
{
    if (args.size() != 2)
        return Usage("archive-unpack IN.sha FOLDER");
    QString design, document, error;
    if (!UnpackDesignArchive(args[0], args[1], design, document, &error)) {
        std::fprintf(stderr, "archive-unpack: %s: %s\n", qPrintable(args[0]), qPrintable(error));
        return 1;
    }
    return 0;
}

int UnpackDownload(const QStringList &args)
{
    if (args.size() != 2)
        return Usage("download-unpack IN FOLDER");
    QString error;
    if (!UnpackDownloadArchive(args[0], args[1], &error)) {
        std::fprintf(stderr, "download-unpack: %s: %s\n", qPrintable(args[0]), qPrintable(error));
        return 1;
    }
    return 0;
}

const TDevCommandRegistration PackRegistration("archive-pack", "DESIGN OUT.sha", PackArchive);
const TDevCommandRegistration ListRegistration("archive-list", "IN.sha", ListArchive);
const TDevCommandRegistration UnpackRegistration("archive-unpack", "IN.sha FOLDER", UnpackArchive);
const TDevCommandRegistration DownloadRegistration("download-unpack", "IN FOLDER", UnpackDownload);

}  // namespace
