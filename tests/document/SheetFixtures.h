#pragma once
// Spreadsheets written at test time by the programs their users have (xlwt, openpyxl, odfpy and
// Python's csv module, through tests/fixtures/sheets/write_sheet.py), so the readers meet files
// that other programs made. The spec is the script's JSON.
#include "tests/common/TestSupport.h"

#include "document/database/SheetCells.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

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

// Runs a Python script written into FOLDER/name with the output file FOLDER/output and gives
// the file's bytes; empty when the script fails.
inline QByteArray WriteWithPython(const TTempFolder &folder, const QString &name, const QString &script,
                                  const QString &output)
{
    if (!folder.Write(name, script.toUtf8()))
        return {};
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {folder.File(name), folder.File(output)});
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return {};
    return folder.Read(output);
}

// The region's texts, row by row.
inline QList<QStringList> RegionRows(const TSheetRegion &region)
{
    QList<QStringList> rows;
    for (int32_t r = 0; r < region.Rows; ++r) {
        QStringList row;
        for (int32_t c = 0; c < region.Columns; ++c)
            row << region.Text(r, c);
        rows << row;
    }
    return rows;
}
