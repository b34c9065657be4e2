/*
 * Splits and joins path strings, matches wildcards, lists and deletes files in one folder, and
 * finds files whose names differ only in case. The string functions know only '/', so paths with
 * backslashes have to pass through PathFromIni first. MatchesMask decides what ListFolder returns,
 * and DeleteFilesByMask works from that list. Folder entries are sorted before use, so results do
 * not depend on the order the file system reports.
 */
#include "platform/rt/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

bool HasDrive(const QString &path)
{
    return path.size() >= 2 && path[1] == u':' && path[0].isLetter() && path[0].unicode() < 128;
}

bool MatchOne(QStringView name, QStringView mask)
{
    // Iterative wildcard match with one backtrack point for the last '*'.
    qsizetype n = 0, m = 0, starMask = -1, starName = 0;
    // For "abcb" and "*b" the star first takes nothing. The 'b' at 1 matches but the mask is then
    // used up, so the star grows until the 'b' at 3 ends both. Only the last star needs
    // remembering, as an earlier one could gain nothing by taking more.
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == u'*') {
            starMask = m++;
            starName = n;
        } else if (m < mask.size() && (mask[m] == u'?' || name[n].toCaseFolded() == mask[m].toCaseFolded())) {
            ++n;
            ++m;
        } else if (starMask >= 0) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Stars left over match nothing, so "ab" fits "ab**".
    while (m < mask.size() && mask[m] == u'*')
        ++m;
    return m == mask.size();
}

QStringList SortedNames(QStringList names)
{
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        // Names that differ only in case are ordered by exact comparison; otherwise their order
        // would be left to the sort.
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

} // namespace

QString PathFromIni(const QString &path)
{
    // Drive and network paths give an empty result, which the caller has to check for. "C:name"
    // without a slash counts as a drive path too.
    if (HasDrive(path) || path.startsWith(QStringLiteral("\\\\")))
        return QString();
    QString result = path;
    result.replace(u'\\', u'/');
    return result;
}

bool IsPlainFileName(const QString &name)
{
    // Refusing these names and every separator ensures that the name, appended to a folder, means
    // a direct entry of it.
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    return !std::any_of(name.begin(), name.end(), [](QChar c) {
        return c == u'/' || c == u'\\' || c == u':' || c == QChar(0);
    });
}

QString IncludeTrailingSlash(const QString &path)
{
    // An empty path stays empty, since adding a slash would turn the current folder into the root.
    if (path.isEmpty() || path.endsWith(u'/'))
        return path;
    return path + u'/';
}

QString ExcludeTrailingSlash(const QString &path)
{
    QString result = path;
    // The size test keeps "/" itself, while "a//" loses both slashes.
    while (result.size() > 1 && result.endsWith(u'/'))
        result.chop(1);
    return result;
}

QString ExtractFileName(const QString &path)
{
    // Without a slash lastIndexOf gives -1, so the whole text is the name; ExtractFilePath gets an
    // empty text by the same sum.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString ExtractFilePath(const QString &path)
{
    return path.left(path.lastIndexOf(u'/') + 1);
}

QString ExtractFileDir(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString ExtractFileExt(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    // The dot must come after the last slash, so "a.b/c" has no extension. A leading dot counts:
    // ".x" is all extension.
    return dot > slash ? path.mid(dot) : QString();
}

QString ChangeFileExt(const QString &path, const QString &ext)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    // The new extension must bring its own dot. Only the last one is replaced: "x.tar.gz" with
    // ".txt" becomes "x.tar.txt".
    return (dot > slash ? path.left(dot) : path) + ext;
}

QString FindFileCaseInsensitive(const QString &path)
{
    if (path.isEmpty())
        return QString();
    if (QFileInfo::exists(path))
        return path;
    const bool trailing = path.endsWith(u'/');
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    QString current = path.startsWith(u'/') ? QStringLiteral("/") : QString();
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts[i];
        QString candidate = current + part;
        // A part that exists as spelled is kept, and the folder is scanned only for a missing one.
        // A part once chosen is not revisited if a later part cannot be found below it.
        if (part != u"." && part != u".." && !QFileInfo::exists(candidate)) {
            const QDir dir(current.isEmpty() ? QStringLiteral(".") : current);
            const QStringList entries = SortedNames(
                dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
            // With several spellings the first in sorted order wins, so "README" is taken before
            // "readme".
            auto match = std::find_if(entries.begin(), entries.end(), [&](const QString &e) {
                return e.compare(part, Qt::CaseInsensitive) == 0;
            });
            if (match == entries.end())
                return QString();
            candidate = current + *match;
        }
        current = candidate;
        if (i + 1 < parts.size())
            current += u'/';
    }
    if (trailing && !current.endsWith(u'/'))
        current += u'/';
    return current;
}

bool FileExistsCaseInsensitive(const QString &path)
{
    return !FindFileCaseInsensitive(path).isEmpty();
}

bool MatchesMask(const QString &name, const QString &mask)
{
    const QStringList masks = mask.split(u';', Qt::SkipEmptyParts);
    for (const QString &raw : masks) {
        const QString one = raw.trimmed();
        // "*.*" is handled apart because MatchOne would demand a dot and refuse "README". An empty
        // mask has no parts and matches nothing.
        if (one == u"*.*" || one == u"*" || MatchOne(name, one))
            return true;
    }
    return false;
}

QStringList ListFolder(const QString &folder, const QString &mask, TListKind kind)
{
    QDir::Filters filters = QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    if (kind != lkFolders)
        filters |= QDir::Files;
    if (kind != lkFiles)
        filters |= QDir::Dirs;
    const QStringList entries = QDir(folder.isEmpty() ? QStringLiteral(".") : folder).entryList(filters);
    QStringList names;
    for (const QString &e : entries)
        if (MatchesMask(e, mask))
            names.append(e);
    return SortedNames(names);
}

int DeleteFilesByMask(const QString &folder, const QString &mask)
{
    const QString base = IncludeTrailingSlash(folder.isEmpty() ? QStringLiteral(".") : folder);
    int deleted = 0;
    // The list is complete before the first removal, so deleting cannot disturb the listing. Files
    // that cannot be removed are skipped and not counted.
    for (const QString &name : ListFolder(folder, mask, lkFiles))
        if (QFile::remove(base + name))
            ++deleted;
    return deleted;
}

bool LiesBelow(const QString &file, const QString &folder)
{
    if (folder.isEmpty() || folder == QStringLiteral("-"))
        return false;
    // Canonical paths resolve links and ".." and are empty for anything that does not exist, so
    // both file and folder must exist.
    const QString f = QFileInfo(file).canonicalFilePath();
    const QString d = QFileInfo(folder).canonicalFilePath();
    // The added slash stops "/data/ab" from counting as below "/data/a"; it also means a folder
    // does not lie below itself.
    return !f.isEmpty() && !d.isEmpty() && f.startsWith(IncludeTrailingSlash(d));
}
