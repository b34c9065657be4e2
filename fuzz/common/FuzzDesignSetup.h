#pragma once
// What the design fuzz targets share: a process set up to read designs without a display or a
// person to answer (offscreen, no messages, every dialog answered by default), and the design
// file read from and written to bytes in memory.
#include "document/form/QvCustomForm.h"
#include "fuzz/common/FuzzGuiApplication.h"
#include "platform/rt/DialogService.h"

#include <QBuffer>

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
    SetDialogService(&dialogs);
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
