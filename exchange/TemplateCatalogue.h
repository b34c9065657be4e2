#pragma once
// What the template download reads from a publisher and what it asks for: the remote
// template list ("fileslist"), the names in it, the request paths, the preview pictures and
// the report request. Plain QtCore/QtGui code, shared by the download dialog and its tests.
#include <QByteArray>
#include <QImage>
#include <QIODevice>
#include <QString>

#include <vector>

// One line of a template list: name/caption/package size/preview size.
struct TFilesListEntry {
    QString Name;        // without extension
    QString Caption;
    qint32 Size = 0;
    qint32 PreviewSize = 0;
};

// A list is read to at most this many lines (templates); the rest is dropped.
constexpr int MaxFilesListEntries = 100000;
// Longer lines are not a template list's.
constexpr int MaxFilesListLine = 64 * 1024;

// A name from a remote list or a catalogue file that becomes part of a local path or a
// request: not empty of meaning ("." / ".."), no "..", no '/' or '\', not absolute, no drive,
// no control character.
bool IsPlainRemoteName(const QString &name);
// The same test, with a line on standard error naming what was dropped and where from.
bool AcceptRemoteName(const QString &name, const QString &where);

// Reads lines in order until the first whose package or preview size is not a whole number;
// entries with a name that is not plain are dropped (one line on standard error counts them);
// at most maxEntries lines are read, dropped ones included.
std::vector<TFilesListEntry> ParseFilesList(QIODevice &device, int maxEntries = MaxFilesListEntries);
std::vector<TFilesListEntry> ParseFilesList(const QByteArray &bytes, int maxEntries = MaxFilesListEntries);

// Request paths below a publisher's base address: in lower case, each '/'-separated segment
// percent-encoded, so that every name fetches exactly its own resource.
QString EncodeRequestPath(const QString &path);
QString TemplateListRequestPath(const QString &folderPath, const QString &langExt);
QString PreviewRequestPath(const QString &templatePath);
QString PackageRequestPath(const QString &templatePath);
// The query text appended to the report address after a batch.
QString ReportRequestPath(const QString &userId, const QString &userName, const QString &date);

// The side of a preview's square cell, and the most a preview body may hold: a cell of
// 100 x 100 pixels needs far less, and the bound keeps a hostile server from filling memory.
constexpr int PreviewCellSize = 100;
constexpr qint64 MaxPreviewBytes = qint64(4) << 20;

// A preview body as the 100 x 100 picture of a template: a JPEG, shrunk to fit and centred on
// white. False with the error text when the bytes are not a JPEG the imaging layer accepts.
bool DecodePreview(const QByteArray &body, QImage &preview, QString &error);

// Sizes in thousands of bytes: the size label's rule (a size up to 500 bytes shows 1, else
// rounded half to even) and the selection total's (rounded half to even).
qint64 ShownThousands(qint64 bytes);
qint64 RoundedThousands(qint64 bytes);
