#pragma once
// Paths inside the program are native and '/'-separated; folders end with '/'.
// Paths read from files and ini values are converted once, at the boundary, by PathFromIni.
#include <QString>
#include <QStringList>

// '\' becomes '/'. A path with a drive ("c:...", "C:\...") or a UNC start ("\\server") cannot
// mean anything here and gives the empty text; callers treat that like a missing value.
QString PathFromIni(const QString &path);

// True when the text can only name an entry of one folder: not empty, not "." or "..", and
// without '/', '\', a drive colon or a NUL. Names read from files (a database name, a picture
// name where a plain name is meant) are checked with it before they are joined to a folder.
bool IsPlainFileName(const QString &name);

QString IncludeTrailingSlash(const QString &path);   // "" stays ""
// True when the file lies in the folder or below it, both resolved (links included); false for
// an empty folder, the "-" of a folder that is not set, or a file that does not exist.
bool LiesBelow(const QString &file, const QString &folder);
QString ExcludeTrailingSlash(const QString &path);   // "/" stays "/"
// The parts of a '/'-separated path, like the runtime's routines:
QString ExtractFileName(const QString &path);  // after the last '/'
QString ExtractFilePath(const QString &path);  // up to and including the last '/'
QString ExtractFileDir(const QString &path);   // up to the last '/', without it (except "/")
QString ExtractFileExt(const QString &path);   // from the last '.' of the name, with the dot; "" without
// Replaces the extension of the name (or adds one); ext includes the dot, "" removes it.
QString ChangeFileExt(const QString &path, const QString &ext);

// The existing file or folder the path names: the exact path when it exists, else each
// component matched without regard to case (the first match in sorted order when several
// differ only in case). Empty when nothing matches. A trailing '/' is kept.
QString FindFileCaseInsensitive(const QString &path);
bool FileExistsCaseInsensitive(const QString &path);

// A name against a mask of '*' (any run) and '?' (one character), case-insensitive; a list of
// masks separated by ';' matches when any does. "*.*" and "*" match every name, also names
// without a dot, as folder listings do. Other characters ('[' included) are literal.
bool MatchesMask(const QString &name, const QString &mask);

enum TListKind { lkFiles, lkFolders, lkFilesAndFolders };
// Names (not paths) in the folder matching the mask, sorted case-insensitively; "." and ".."
// never appear. Hidden files are included.
QStringList ListFolder(const QString &folder, const QString &mask, TListKind kind = lkFiles);

// Deletes the files (not folders) of the folder whose names match the mask; the names on disk
// are only compared, never expanded, so a file named "*.shp" is just one more name.
// Returns the number deleted.
int DeleteFilesByMask(const QString &folder, const QString &mask);
