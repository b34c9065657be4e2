#pragma once
// Spreadsheets written at test time by the programs their users have (xlwt, openpyxl, odfpy and
// Python's csv module, through tests/fixtures/sheets/write_sheet.py), so the readers meet files
// that other programs made. The spec is the script's JSON.
#include "tests/common/TestSupport.h"

#include <QByteArray>
#include <QProcess>
#include <QString>

inline QString SheetScriptPath()
{
    return QStringLiteral(TESSARO_TEST_SOURCE_DIR "/../fixtures/sheets/write_sheet.py");
}

// Writes FOLDER/name in the format (xls, xlsx, ods, csv) and gives its path; "" on failure.
inline QString WriteSheetFile(const TTempFolder &folder, const QString &name, const QString &format,
                              const QByteArray &spec)
{
    const QString specPath = folder.File(name + QStringLiteral(".json"));
    if (!folder.Write(name + QStringLiteral(".json"), spec))
        return {};
    QProcess python;
    // Debian's own interpreter, which has the packages of scripts/deps.sh.
    python.start(QStringLiteral("/usr/bin/python3"), {SheetScriptPath(), format, folder.File(name), specPath});
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return {};
    return folder.File(name);
}

inline QByteArray WriteSheet(const TTempFolder &folder, const QString &format, const QByteArray &spec)
{
    const QString path = WriteSheetFile(folder, QStringLiteral("sheet.") + format, format, spec);
    return path.isEmpty() ? QByteArray() : folder.Read(QStringLiteral("sheet.") + format);
}
