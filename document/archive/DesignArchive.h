#pragma once
// The design archive (".sha"): one design packed into one file, also the package format of
// downloadable templates. In this order:
//   "BEGIN;" offset ";0;" total ";" CR LF      offset and total right-aligned in 9 characters
//   name ";" kind ";" size ";" CR LF           one line per stored file, in storing order
//   "END" CR LF
//   the zlib streams of the stored files, concatenated in the order of the lines
// offset is where the data starts (the length of all the text lines), total the archive's length,
// size the length of a file's zlib stream. Kinds: "0" the design file (always first), "1" a
// picture, "2" the accompanying document. Pictures unpack into the sub-folder "Image/".
#include "document/archive/ArchiveSupport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class QIODevice;

// One entry line.
struct TArcrec {
    QString Name;
    QString Kind;
    QString Size;
};

TArcrec ParseArcrec(const QString &line);     // the first three ';' fields
QString FormatArcrec(const TArcrec &rec);     // name;kind;size;

// The whole file as one zlib stream; none when the file does not exist. A file that exists but
// cannot be read, or is larger than an archive entry may be, raises EArchiveError.
std::optional<QByteArray> CompressFile(const QString &fileName);
// The inflated stream; none when it is damaged or unpacks to more than an entry may.
std::optional<QByteArray> DecompressStream(const QByteArray &stream);

// What packing needs of the open document.
class TDesignArchiveSource {
public:
    virtual ~TDesignArchiveSource() = default;
    // Saves a copy of the design in archive mode into the work folder as name + ".shp" and
    // lists that path first, followed by the picture files its frames use.
    virtual void PackList(QStringList &files, const QString &name) = 0;
    // The remark: for the design kinds "23" and "26" the path of the accompanying document.
    virtual QString Remark() const = 0;
    // The folder the design file lives in (with trailing '/'); empty for a design never saved.
    virtual QString DesignFolder() const = 0;
};

// The file list of an archive: the document's list, and for the design kinds "23" and "26" the
// accompanying document that the remark names, when it exists and lies in the design's own
// folder or below one of the program's template folders (an archive is uploaded and mailed, so a
// remark never brings in a file from elsewhere).
QStringList DesignArchiveFiles(TDesignArchiveSource &document, const QString &name);

// Writes the listed files into the archive at exactly the given path (its folder is created when
// missing; an existing archive is replaced only when the new one is complete). The first ".shp"
// names the other entries; missing files get no entry. Raises EArchiveError when a file cannot be
// read, a name cannot be stored, or the archive cannot be written.
void WriteDesignArchive(const QStringList &files, const QString &archivePath);

// Packs the open design into path + ".sha"; the path comes without extension and its file part
// is lower-cased (the folder part is kept as it is). Raises EArchiveError.
void PackDesignArchive(TDesignArchiveSource &document, const QString &path);

// Unpacks into the target folder: the design file and the document beside each other, the
// pictures into "Image/". True when every entry was unpacked; a damaged entry stops the
// unpacking with False and the files written before it stay. design and document receive the
// paths of the kind "0" and kind "2" entries written. *error tells why on False.
bool UnpackDesignArchive(const QString &archive, const QString &target, QString &design, QString &document,
                         QString *error = nullptr);
// The same from an open device into any output.
bool UnpackDesignArchiveFrom(QIODevice &in, TArchiveOutput &out, QString &design, QString &document,
                             QString *error = nullptr);
