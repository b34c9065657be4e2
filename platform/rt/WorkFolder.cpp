/*
 * Prepares one private folder and remembers its path for the rest of the process.
 * PrivateWorkFolder chooses the base, has PreparePrivateWorkFolder create and check the folder,
 * and caches the path. A refusal travels as text in the result and becomes an exception only in
 * PrivateWorkFolder. The base and the cached path are shared variables without a lock, so set the
 * base before other threads ask for the folder.
 */
#include "platform/rt/WorkFolder.h"

#include "platform/rt/Paths.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString GBase;
// Empty means not prepared yet; a refused folder leaves it empty, so the next call tries again.
QString GCached;

QString ErrnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

QString DefaultWorkFolderBase()
{
    // The cache folder, not the runtime folder: that one is a small memory file system meant
    // for sockets, and unpacked archives and previews would fill it. The base directory rules
    // ignore a relative XDG_CACHE_HOME.
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!cache.isEmpty() && QDir::isAbsolutePath(cache))
        return cache;
    return QDir::homePath() + QStringLiteral("/.cache");
}

TWorkFolderResult PreparePrivateWorkFolder(const QString &base)
{
    TWorkFolderResult result;
    if (base.isEmpty()) {
        result.Error = QStringLiteral("no folder for temporary files");
        return result;
    }
    if (!QDir().mkpath(base)) {
        result.Error = QStringLiteral("cannot create %1").arg(base);
        return result;
    }
    const QString path = IncludeTrailingSlash(base) + QLatin1String(WorkFolderName);
    const QByteArray native = QFile::encodeName(path);
    // A folder that already exists is no error here; the checks below decide whether it can be
    // used.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        result.Error = QStringLiteral("cannot create the work folder %1: %2").arg(path, ErrnoText());
        return result;
    }
    struct stat st {};
    // lstat describes a link itself; stat would follow it, and the link test below could never
    // match.
    if (::lstat(native.constData(), &st) != 0) {
        result.Error = QStringLiteral("cannot check the work folder %1: %2").arg(path, ErrnoText());
        return result;
    }
    if (S_ISLNK(st.st_mode)) {
        result.Error = QStringLiteral("the work folder %1 is a symbolic link").arg(path);
        return result;
    }
    if (!S_ISDIR(st.st_mode)) {
        result.Error = QStringLiteral("the work folder %1 is not a folder").arg(path);
        return result;
    }
    if (st.st_uid != ::geteuid()) {
        result.Error = QStringLiteral("the work folder %1 belongs to another user").arg(path);
        return result;
    }
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        result.Error = QStringLiteral("the work folder %1 can be written by other users").arg(path);
        return result;
    }
    // The mask takes in the setuid, setgid and sticky bits too, so 0755 and 02700 both end as
    // 0700, while 0770 was already refused above.
    if ((st.st_mode & 07777) != 0700) {
        // Through a descriptor of the very folder we checked, so a swap for a link in
        // between cannot redirect the change of mode.
        const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Device and inode together identify a folder. The chain stops at a failed open, so fstat
        // never gets a negative descriptor.
        struct stat again {};
        const bool same = fd >= 0 && ::fstat(fd, &again) == 0 && again.st_ino == st.st_ino
                          && again.st_dev == st.st_dev && again.st_uid == st.st_uid;
        const bool changed = same && ::fchmod(fd, 0700) == 0;
        if (!changed)
            result.Error = QStringLiteral("cannot make the work folder %1 private: %2").arg(path, ErrnoText());
        if (fd >= 0)
            ::close(fd);
        if (!changed)
            return result;
    }
    result.Path = path + u'/';
    return result;
}

QString PrivateWorkFolder()
{
    if (GCached.isEmpty()) {
        const TWorkFolderResult result = PreparePrivateWorkFolder(GBase.isEmpty() ? DefaultWorkFolderBase() : GBase);
        if (!result.Ok())
            throw EWorkFolderError(result.Error.toStdString());
        GCached = result.Path;
    }
    return GCached;
}

void SetWorkFolderBase(const QString &base)
{
    GBase = base;
    // Forces the next PrivateWorkFolder call to prepare a folder below the new base; the old
    // folder stays on disk.
    GCached.clear();
}
