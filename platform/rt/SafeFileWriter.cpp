/*
 * Writes a file through a temporary that QSaveFile later renames over the target, and presents
 * this as a write-only QIODevice. Bytes pass from Write() or a stream through write() into
 * writeData(), which hands them to the save file and flushes it. FError is the shared failure
 * state: once set, writing stops, and a Commit() that has not yet replaced the target turns into a
 * cancel. FCommitted and FCancelled mark the two ends, after which Open() refuses to start again.
 */
#include "platform/rt/SafeFileWriter.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

TSafeFileWriter::TSafeFileWriter(const QString &fileName) : FFile(fileName)
{
    // Never fall back to writing over the target in place: that is what loses the old file.
    FFile.setDirectWriteFallback(false);
}

TSafeFileWriter::~TSafeFileWriter()
{
    Cancel();
}

QString TSafeFileWriter::FileName() const
{
    return FFile.fileName();
}

// Opens two layers: the save file with its temporary, then this device itself. Calling it again
// while both are open just returns true.
bool TSafeFileWriter::Open()
{
    if (FCommitted || FCancelled)
        return false;
    if (!FFile.isOpen() && !FFile.open(QIODevice::WriteOnly)) {
        KeepFirstError(FFile.errorString());
        return false;
    }
    // Unbuffered keeps QIODevice from holding bytes back, so write() reports the result of
    // writeData() at once.
    return isOpen() || QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool TSafeFileWriter::Write(const QByteArray &bytes)
{
    return Write(bytes.constData(), bytes.size());
}

bool TSafeFileWriter::Write(const char *data, qint64 size)
{
    if (!isOpen() && !Open())
        return false;
    return write(data, size) == size && !Failed();
}

qint64 TSafeFileWriter::readData(char *, qint64)
{
    return -1;
}

qint64 TSafeFileWriter::writeData(const char *data, qint64 size)
{
    if (Failed())
        return -1;  // after the first error nothing more goes to the file
    qint64 done = 0;
    while (done < size) {
        const qint64 n = FFile.write(data + done, size - done);
        if (n <= 0) {
            KeepFirstError(FFile.errorString());
            return -1;
        }
        done += n;
    }
    // Push the bytes to the kernel now, so a full disk is seen by this write and its
    // errno is kept, not the "Unknown error" the save file reports later.
    if (!FFile.flush()) {
        KeepFirstError(FFile.errorString());
        return -1;
    }
    return done;
}

// Failed() tests FError for emptiness, so an empty message is replaced by a fixed text; otherwise
// the failure would go unnoticed.
void TSafeFileWriter::KeepFirstError(const QString &what)
{
    if (FError.isEmpty())
        FError = what.isEmpty() ? QStringLiteral("write failed") : what;
}

bool TSafeFileWriter::SyncFolder()
{
    const QByteArray folder = QFile::encodeName(QFileInfo(FFile.fileName()).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        KeepFirstError(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // EINVAL: the folder cannot be synced at all
    if (!ok)
        KeepFirstError(QString::fromLocal8Bit(std::strerror(errno)));
    ::close(fd);
    return ok;
}

// A call after a completed rename returns the outcome of the first; a commit with nothing written
// still opens the temporary and so replaces the target with an empty file.
bool TSafeFileWriter::Commit()
{
    if (FCancelled)
        return false;
    if (FCommitted)
        return !Failed();
    if (!isOpen() && !Failed())
        Open();
    if (!Failed() && !FFile.flush())
        KeepFirstError(FFile.errorString());
    // The data must be on disk before the rename, or a crash could leave the target name pointing
    // at incomplete content.
    if (!Failed() && FFile.handle() >= 0 && ::fsync(FFile.handle()) != 0)
        KeepFirstError(QString::fromLocal8Bit(std::strerror(errno)));
    if (Failed()) {
        Cancel();
        return false;
    }
    QIODevice::close();
    if (!FFile.commit()) {
        KeepFirstError(FFile.errorString());
        return false;
    }
    // Set before SyncFolder() because the target is already replaced here: a failing folder sync
    // gives false, yet Cancel() can no longer bring the old file back.
    FCommitted = true;
    return SyncFolder();
}

void TSafeFileWriter::Cancel()
{
    if (FCommitted || FCancelled)
        return;
    if (FFile.isOpen()) {
        FFile.cancelWriting();
        FFile.commit();  // after cancelWriting() this only removes the temporary
    }
    if (QIODevice::isOpen())
        QIODevice::close();
    FCancelled = true;
}

QString TSafeFileWriter::ErrorString() const
{
    if (FError.isEmpty())
        return QString();
    return FFile.fileName() + QStringLiteral(": ") + FError;
}

bool TSafeFileWriter::WriteWhole(const QString &fileName, const QByteArray &bytes, QString *error)
{
    TSafeFileWriter writer(fileName);
    const bool ok = writer.Open() && writer.Write(bytes) && writer.Commit();
    if (!ok && error)
        *error = writer.ErrorString();
    return ok;
}

bool TSafeFileWriter::CopyWhole(const QString &source, const QString &target, QString *error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = source + QStringLiteral(": ") + in.errorString();
        return false;
    }
    TSafeFileWriter writer(target);
    bool ok = writer.Open();
    constexpr qint64 piece = 1 << 20;
    while (ok && !in.atEnd()) {
        const QByteArray bytes = in.read(piece);
        // An empty read alone may just be the end of the source, so the error state decides.
        // Returning here destroys the writer, whose destructor drops the temporary.
        if (bytes.isEmpty() && in.error() != QFileDevice::NoError) {
            if (error)
                *error = source + QStringLiteral(": ") + in.errorString();
            return false;
        }
        ok = writer.Write(bytes);
    }
    ok = ok && writer.Commit();
    if (!ok && error)
        *error = writer.ErrorString();
    return ok;
}
