#pragma once
// Saving a file the user keeps: the bytes go to a temporary file beside the target, which
// replaces the target only when everything was written and synced. A failed save leaves the
// old file as it was.
#include <QIODevice>
#include <QSaveFile>
#include <QString>

class TSafeFileWriter : public QIODevice {
public:
    explicit TSafeFileWriter(const QString &fileName);
    ~TSafeFileWriter() override;  // without Commit() the temporary is discarded

    QString FileName() const;

    // Opens the temporary file. False with ErrorString() set when it cannot be created
    // (missing or read-only folder, ...).
    bool Open();

    // Convenience writes; also usable as a QIODevice (QDataStream, QTextStream).
    bool Write(const QByteArray &bytes);
    bool Write(const char *data, qint64 size);

    // Flushes, fsyncs the file, renames it over the target and fsyncs the folder.
    // False when any write, the sync or the rename failed; the first error is kept.
    bool Commit();
    // Drops the temporary; the target stays as it was.
    void Cancel();

    bool Failed() const { return !FError.isEmpty(); }
    // The first error seen, prefixed with the file name; empty while nothing failed.
    QString ErrorString() const;
    // The temporary file's descriptor while open (-1 otherwise), for writers that start the
    // write-back of a large file early so that the final sync has little left to do.
    int Handle() const { return FFile.handle(); }

    // One call: the whole content written safely. False with *error set on failure.
    static bool WriteWhole(const QString &fileName, const QByteArray &bytes, QString *error = nullptr);
    // A copy of the source file, written safely in pieces over the target (which it replaces).
    // False with *error set when the source cannot be read or the target not written; the
    // target then stays as it was.
    static bool CopyWhole(const QString &source, const QString &target, QString *error = nullptr);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    void KeepFirstError(const QString &what);
    bool SyncFolder();

    QSaveFile FFile;
    QString FError;
    bool FCommitted = false;
    bool FCancelled = false;
};
