#pragma once
// The program's private work folder (unpacked archives, previews, mail attachments):
// <base>/tessaro-lumendrax/ where base is the user's cache folder ($XDG_CACHE_HOME, else
// ~/.cache). It is created with mode 0700 and checked each time it is prepared:
// - refused when it is a symbolic link, not a folder, or owned by another user;
// - refused when group or others may write to it (files could have been planted);
// - when only group/other read or search bits are set on our own folder, they are removed.
#include <QString>

#include <stdexcept>

class EWorkFolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TWorkFolderResult {
    QString Path;    // with trailing '/', set when Ok
    QString Error;   // why the folder was refused
    bool Ok() const { return Error.isEmpty(); }
};

constexpr const char *WorkFolderName = "tessaro-lumendrax";

QString DefaultWorkFolderBase();
// Creates (if needed) and checks <base>/tessaro-lumendrax/.
TWorkFolderResult PreparePrivateWorkFolder(const QString &base);

// The checked folder below the base (DefaultWorkFolderBase() unless SetWorkFolderBase was
// called); prepared once, then cached. Throws EWorkFolderError when it is refused.
QString PrivateWorkFolder();
// For tests and start-up: a different base; clears the cached folder.
void SetWorkFolderBase(const QString &base);
