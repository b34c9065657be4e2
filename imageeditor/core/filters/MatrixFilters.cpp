/*
 * Reads user filters from ini text into records, writes them back, and turns a record into a
 * kernel for the spatial filter. Loading checks the folder and the file's size, then hands the
 * bytes to the parser, which splits them into sections and fills one record from each. A section
 * that comes from an open ini file takes the same filling step, so both ways share defaults and
 * warnings. Saving builds the whole text in memory before the writer is given it. The functions
 * work on the list passed to them; the one shared list lives in UserMatrixFilters.
 */
#include "imageeditor/core/filters/MatrixFilters.h"

#include "platform/rt/IniFile.h"
#include "platform/rt/Paths.h"
#include "platform/rt/SafeFileWriter.h"
#include "platform/rt/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <cstdio>

std::vector<TMatrixFilterRec> &UserMatrixFilters()
{
    // Built at the first call and kept until the program ends. Loading into it clears it in place,
    // so references to single records do not outlive a reload.
    static std::vector<TMatrixFilterRec> List;
    return List;
}

namespace {

// The file as the ini reader sees it, read once: sections in file order (each once, the first
// spelling and its keys), keys case-insensitive, the first of duplicate keys winning. Looking a
// key up costs nothing, so a file of many sections reads in one pass.
struct TFilterSection {
    QString Name;
    QHash<QString, QString> Values;   // key folded to lower case
};

std::vector<TFilterSection> ReadSections(const QByteArray &Bytes)
{
    std::vector<TFilterSection> Sections;
    QHash<QString, size_t> Seen;
    // The UTF-8 byte order mark is cut off so that it cannot stand before the first "[", where the
    // header test below would miss that section.
    const QString Text = DecodeText8(Bytes.startsWith("\xEF\xBB\xBF") ? Bytes.mid(3) : Bytes);
    // Points into Sections, whose elements may move when it grows; it is therefore set again right
    // after each push_back.
    TFilterSection *Current = nullptr;
    bool Duplicate = false;
    for (QStringView Line : QStringView(Text).split(u'\n')) {
        if (Line.size() > TIniFile::MaxLineLength)
            continue;
        // Lines are split at the line feed, so trimming also takes off the carriage return of a
        // CRLF file.
        const QStringView T = Line.trimmed();
        if (T.startsWith(u'[')) {
            const qsizetype Close = T.indexOf(u']');
            if (Close < 0)
                continue;
            const QString Name = T.mid(1, Close - 1).trimmed().toString();
            const QString Key = Name.toLower();
            // With [A], [B], [a], the third header is a duplicate: Current then points at B, and
            // this flag alone keeps the keys that follow out of it.
            Duplicate = Seen.contains(Key);
            if (!Duplicate) {
                Seen.insert(Key, Sections.size());
                Sections.push_back({Name, {}});
            }
            Current = &Sections.back();
            continue;
        }
        const qsizetype Eq = T.indexOf(u'=');
        if (!Current || Duplicate || Eq <= 0)
            continue;
        const QString Key = T.left(Eq).trimmed().toString().toLower();
        // The value keeps the blanks after "="; numbers are trimmed when they are converted, a
        // name is taken as it stands.
        if (!Current->Values.contains(Key))
            Current->Values.insert(Key, T.mid(Eq + 1).toString());
    }
    return Sections;
}

// A whole decimal integer (blanks around it allowed); false for anything else.
bool StrictInt(const QString &Text, int &Value)
{
    bool Ok = false;
    // Fails also for an empty text, for "0x10" and for a number beyond the int range; Value then
    // stays as the caller set it.
    const int V = Text.trimmed().toInt(&Ok, 10);
    if (Ok)
        Value = V;
    return Ok;
}

// An absent key gives Default silently, but a key with an unreadable value gives 0 and not
// Default: "Size=abc" makes a record of size 0, which cannot run.
int IntValue(const TFilterSection &S, const char *Key, int Default, QStringList *Warnings)
{
    const auto It = S.Values.constFind(QString::fromLatin1(Key).toLower());
    if (It == S.Values.constEnd())
        return Default;
    int V = 0;
    if (!StrictInt(*It, V) && Warnings)
        Warnings->append(QStringLiteral("filters.txt [%1] %2: \"%3\" is not an integer, read as 0").arg(S.Name, QLatin1String(Key), *It));
    return V;
}

// Expects the keys of S in lower case, as both callers store them.
void FillRecord(const TFilterSection &S, TMatrixFilterRec &Rec, QStringList *Warnings)
{
    const auto Name = S.Values.constFind(QStringLiteral("name"));
    Rec.Name = Name == S.Values.constEnd() ? QStringLiteral("Filter") : *Name;
    Rec.Size = IntValue(S, "Size", 3, Warnings);
    Rec.D = IntValue(S, "D", 1, Warnings);
    Rec.Bias = IntValue(S, "Bias", 0, Warnings);
    Rec.Matrix.assign(MatrixFilterSlots, 0);
    // Only rows that fit the slots can hold values.
    const int Rows = std::clamp(Rec.Size, 0, MatrixFilterSlots);
    for (int I = 0; I < Rows; ++I) {
        const auto Line = S.Values.constFind(QStringLiteral("line%1").arg(I));
        if (Line == S.Values.constEnd())
            continue;
        // A value counts only when a ";" ends it: text after the last one is dropped.
        const QStringList Pieces = Line->split(u';');
        // "1;2;3;" splits into four pieces, the last one empty, so the loop takes three values.
        for (int J = 0; J + 1 < Pieces.size(); ++J) {
            // Computed in 64 bits because a huge Size times the row number would overflow an int.
            // With Size 5, row 20 starts at slot 100: its first value is stored, its second would
            // be slot 101 and ends the row. A row longer than Size runs on into the next row's
            // slots, which that row's own line then overwrites.
            const qint64 Slot = qint64(I) * Rec.Size + J;
            if (Slot < 0 || Slot >= MatrixFilterSlots)
                break;
            int V = 0;
            if (!StrictInt(Pieces[J], V) && Warnings)
                Warnings->append(QStringLiteral("filters.txt [%1] Line%2: \"%3\" is not an integer, read as 0")
                                     .arg(S.Name).arg(I).arg(Pieces[J]));
            Rec.Matrix[size_t(Slot)] = V;
        }
    }
}

void Report(const QStringList &Warnings)
{
    for (const QString &W : Warnings)
        std::fprintf(stderr, "%s\n", qPrintable(W));
}

} // namespace

bool MatrixFilterRunnable(const TMatrixFilterRec &Rec)
{
    // The size is tested first, so the product is at most 49. The length test matters for a record
    // that was never filled: a default one has Size 3 and an empty matrix.
    return (Rec.Size == 3 || Rec.Size == 5 || Rec.Size == 7) && Rec.Matrix.size() >= size_t(Rec.Size * Rec.Size);
}

LSpatialKernel MatrixFilterKernel(const TMatrixFilterRec &Rec)
{
    LSpatialKernel K;
    K.Divisor = Rec.D;
    K.Bias = Rec.Bias;
    K.Size = Rec.Size;
    // The copy reads Size x Size values, so it is made for runnable records alone; otherwise the
    // kernel's matrix stays empty.
    if (MatrixFilterRunnable(Rec))
        K.Matrix.assign(Rec.Matrix.begin(), Rec.Matrix.begin() + Rec.Size * Rec.Size);
    return K;
}

void ReadMatrixFilter(const TIniFile &Ini, const QString &Section, TMatrixFilterRec &Rec, QStringList *Warnings)
{
    TFilterSection S{Section, {}};
    QStringList Keys;
    Ini.ReadSection(Section, Keys);
    for (const QString &Key : Keys)
        S.Values.insert(Key.toLower(), Ini.ReadString(Section, Key));
    FillRecord(S, Rec, Warnings);
}

void ParseMatrixFilters(const QByteArray &Content, std::vector<TMatrixFilterRec> &List, QStringList *Warnings)
{
    List.clear();
    const std::vector<TFilterSection> Sections = ReadSections(Content);
    for (const TFilterSection &S : Sections) {
        // Tested before a section is converted, so the warning comes only when a section beyond
        // the limit really exists.
        if (int(List.size()) >= MaxMatrixFilters) {
            if (Warnings)
                Warnings->append(QStringLiteral("filters.txt: only the first %1 filters are read").arg(MaxMatrixFilters));
            break;
        }
        TMatrixFilterRec Rec;
        FillRecord(S, Rec, Warnings);
        List.push_back(std::move(Rec));
    }
}

void LoadMatrixFilters(const QString &Folder, std::vector<TMatrixFilterRec> &List)
{
    List.clear();
    const QDir Dir(Folder);
    if (Dir.entryList({QStringLiteral("*.txt")}, QDir::Files).isEmpty())
        return;
    const QString Name = FindFileCaseInsensitive(Dir.filePath(QStringLiteral("filters.txt")));
    QFile File(Name);
    if (Name.isEmpty() || !File.open(QIODevice::ReadOnly))
        return;
    if (File.size() > TIniFile::MaxFileSize) {
        std::fprintf(stderr, "filters.txt: the file is too large to read\n");
        return;
    }
    QStringList Warnings;
    // The read is bounded as well, in case the file has grown since its size was tested.
    ParseMatrixFilters(File.read(TIniFile::MaxFileSize), List, &Warnings);
    Report(Warnings);
}

QByteArray MatrixFiltersText(const std::vector<TMatrixFilterRec> &List)
{
    QString Text;
    for (size_t I = 0; I < List.size(); ++I) {
        const TMatrixFilterRec &R = List[I];
        // Sections are numbered by place, whatever they were called when read. Line breaks are
        // taken out of the name because the rest of it would be read as a line of its own.
        Text += QStringLiteral("[Filter%1]\r\nName=%2\r\nSize=%3\r\nD=%4\r\nBias=%5\r\n")
                    .arg(I)
                    .arg(QString(R.Name).remove(u'\r').remove(u'\n'))
                    .arg(R.Size)
                    .arg(R.D)
                    .arg(R.Bias);
        // Rows of a size beyond the slots hold only what the slots hold.
        for (qint64 Row = 0; Row < R.Size && Row * R.Size < MatrixFilterSlots; ++Row) {
            Text += QStringLiteral("Line%1=").arg(Row);
            // With Size 15, row 6 starts at slot 90 and gets 11 values, up to slot 100; row 7
            // would start at 105 and is not written.
            for (qint64 Col = 0; Col < R.Size && Row * R.Size + Col < MatrixFilterSlots; ++Col) {
                const size_t Slot = size_t(Row * R.Size + Col);
                // The last value needs its ";" too, or the reader would drop it. Slots beyond a
                // short matrix are written as 0.
                Text += QString::number(Slot < R.Matrix.size() ? R.Matrix[Slot] : 0) + u';';
            }
            Text += QStringLiteral("\r\n");
        }
    }
    return Text.toUtf8();
}

bool SaveMatrixFilters(const QString &FileName, const std::vector<TMatrixFilterRec> &List, QString *Error)
{
    QDir().mkpath(QFileInfo(FileName).absolutePath());
    TSafeFileWriter Writer(FileName);
    // The steps stop at the first failure, so Commit is reached only after a complete write, and
    // the error text is taken from the writer before it goes out of scope.
    if (!Writer.Open() || !Writer.Write(MatrixFiltersText(List)) || !Writer.Commit()) {
        if (Error)
            *Error = Writer.ErrorString();
        return false;
    }
    return true;
}
