/*
 * Writes and reads a test's files inside a temporary folder, which QTemporaryDir removes along
 * with the object.
 */
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TTempFolder::TTempFolder() : FDir(QDir::tempPath() + "/tessaro-test-XXXXXX") {}

QString TTempFolder::Path() const { return FDir.path() + '/'; }

QString TTempFolder::File(const QString &name) const { return Path() + name; }

bool TTempFolder::Write(const QString &name, const QByteArray &bytes) const
{
    const QString path = File(name);
    // Creates missing folders first, so a name such as db/Friends.pdb needs no preparation.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

QByteArray TTempFolder::Read(const QString &name) const
{
    QFile f(File(name));
    // A file that cannot be opened reads as empty, just like one without content.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}
