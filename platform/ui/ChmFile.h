#pragma once
// Read access to a compiled help file (.chm) through chmlib: the pages, pictures and style
// sheets it holds, by their path inside the file, and the page it opens with.
#include <QByteArray>
#include <QString>

#include <cstdint>

struct chmFile;

class TChmFile {
public:
    // Objects larger than this are refused, so a damaged length cannot exhaust memory.
    static constexpr std::int64_t MaxObjectSize = 32 * 1024 * 1024;
    // Larger files are not opened: the file is checked in memory before chmlib reads it.
    static constexpr std::int64_t MaxFileSize = 64 * 1024 * 1024;

    TChmFile() = default;
    explicit TChmFile(const QString &path) { Open(path); }
    ~TChmFile();
    TChmFile(const TChmFile &) = delete;
    TChmFile &operator=(const TChmFile &) = delete;

    // False when the file is missing, is not a compiled help file, or has headers, a directory
    // or a compressed section that chmlib could not read safely (sizes out of bounds, an index
    // that can lead in a circle, a window size it would divide by zero).
    bool Open(const QString &path);
    void Close();
    bool IsOpen() const { return FHandle != nullptr; }
    QString Path() const { return FPath; }

    // The object at a path inside the file ("/index.htm"); a path without a leading '/' gets
    // one, "." and ".." are resolved and may not climb above the root. Empty when missing,
    // unreadable or too large.
    QByteArray Read(const QString &innerPath) const;
    bool Contains(const QString &innerPath) const;
    // The page the file opens with: the default topic of its system record, else the first of
    // "/index.htm", "/index.html", "/default.htm", "/default.html" that exists. Empty when there
    // is none. (The file's directory is not walked: a damaged one can chain its chunks in a
    // circle, which chmlib's walk follows for ever.)
    QString DefaultTopic() const;

    // The cleaned inner path, or an empty text when it climbs above the root.
    static QString CleanInnerPath(const QString &innerPath);

private:
    QString TopicFromSystemRecord() const;

    chmFile *FHandle = nullptr;
    QString FPath;
};
