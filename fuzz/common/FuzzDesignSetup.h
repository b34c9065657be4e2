#pragma once
// What the design fuzz targets share: a process set up to read designs without a display or a
// person to answer (offscreen, no messages, every dialog answered by default), the load mode
// picked by the input's first byte, the design file read from and written to bytes in memory, and
// what every document must hold after a read.
#include "document/form/QvCustomForm.h"
#include "fuzz/common/FuzzGuiApplication.h"
#include "platform/rt/DialogService.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

class TSilentDialogs : public TScriptedDialogService {
public:
    TSilentDialogs() { SetUnexpectedHandler([](const QString &) {}); }
};

inline void StartDesignFuzzing(int *argc, char ***argv)
{
    StartOffscreenGuiApplication(argc, argv);
    // Picture names from the file reach QFile, which warns about names it cannot use.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    static TSilentDialogs dialogs;
    static const TDialogServiceScope silent(dialogs);
}

// The first byte of an input picks the load mode (open, names from the list, names only, count
// only, insert) and the frame to insert; the rest is the file.
struct TDesignFuzzInput {
    int Mode = lmOpen;
    int FrameToInsert = 0;
    QByteArray Bytes;
};

// The input must hold at least its first byte.
inline TDesignFuzzInput SplitDesignFuzzInput(const uint8_t *data, size_t size)
{
    static const int modes[] = {lmOpen, lmPageNames, lmNamesOnly, lmCountOnly, lmInsertFrame};
    TDesignFuzzInput input;
    input.Mode = modes[data[0] % 5];
    input.FrameToInsert = data[0] / 5 % 3;
    input.Bytes = QByteArray(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    return input;
}

inline bool ReadDesignBytes(TQvCustomForm &doc, QByteArray bytes, const QString &path, int mode)
{
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    return doc.ReadDesign(in, nullptr, path, mode);
}

inline QByteArray WriteDesignBytes(TQvCustomForm &doc, const QString &path)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    doc.WriteDesign(out, nullptr, path, smArchiveCopy);
    return bytes;
}

// Read or refused, every frame of a document holds one object and one name per region.
inline void CheckRegionsConsistent(const TQvCustomForm &doc)
{
    for (const auto &frame : doc.Frames)
        if (int(frame->Objects.size()) != frame->GetRegionCount() || frame->RegionNames.size() != frame->GetRegionCount())
            std::abort();
}

// Reads a fuzz input into a new document in the load mode its first byte picks and checks what
// every read leaves behind: as many frames as the document counts (at least one after a
// refusal), the last one current, one object and one name per region. True when the design was
// read whole in the open mode, the one whose writing the targets check.
inline bool ReadFuzzedDesign(TQvCustomForm &doc, const uint8_t *data, size_t size, const QString &path)
{
    const TDesignFuzzInput input = SplitDesignFuzzInput(data, size);
    doc.FrameToInsert = input.FrameToInsert;
    const bool ok = ReadDesignBytes(doc, input.Bytes, path, input.Mode);
    if (input.Mode != lmCountOnly) {
        // A design may hold no frame; a failed load always leaves at least one.
        if ((!ok && doc.FrameCount() < 1) || doc.CurrentFrame != doc.FrameCount() - 1)
            std::abort();
        CheckRegionsConsistent(doc);
    }
    return ok && input.Mode == lmOpen;
}
