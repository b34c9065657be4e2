/*
 * Holds an ini file in memory as a list of lines and serves lookups and edits from that list. Load
 * splits the bytes into lines that each keep their decoded text, their raw bytes and their kind;
 * Serialize joins the raw bytes again. Lookups first call Refresh, which reloads when the file's
 * stamp differs and no change is pending. Edits run between BeforeChange and AfterChange, and the
 * latter writes at once when auto flush is on. Line indices from the find methods hold only until
 * the list is edited or reloaded.
 */
#include "platform/rt/IniFile.h"

#include "platform/rt/Numbers.h"
#include "platform/rt/SafeFileWriter.h"
#include "platform/rt/TextCodec.h"

#include <QByteArray>

#include <QFile>
#include <QSet>

#include <sys/stat.h>

EIniWriteError::EIniWriteError(const QString &fileName, const QString &reason)
    : std::runtime_error((fileName + QStringLiteral(": ") + reason).toStdString()),
      FFileName(fileName), FReason(reason)
{
}

namespace {

bool SameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A value or name must stay on its own line, or it would turn into other lines of the file.
QString OneLine(QString text)
{
    // Each break character becomes one blank, so "a\r\nb" turns into "a", two blanks and "b".
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

} // namespace

TIniFile::TIniFile(const QString &fileName) : FFileName(fileName)
{
    Load();
}

TIniFile::~TIniFile() = default;

QString TIniFile::LoadError() const
{
    Refresh();
    return FLoadError;
}

TIniFile::TFileStamp TIniFile::StampOnDisk() const
{
    TFileStamp stamp;
    struct stat st {};
    // Any stat failure leaves the default stamp with Exists false, which Load treats as a missing
    // file: no lines and no error.
    if (::stat(QFile::encodeName(FFileName).constData(), &st) != 0)
        return stamp;
    stamp.Exists = true;
    // The inode reveals a different file put under the same name even when size and time agree.
    stamp.Inode = st.st_ino;
    stamp.Size = st.st_size;
    stamp.MTimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

void TIniFile::Refresh() const
{
    if (FDirty)
        return;  // our own pending changes win until they are written
    // The comparison covers all four fields, so a file that appears or vanishes also causes a
    // reload.
    if (StampOnDisk() != FStamp)
        Load();
}

TIniFile::TLine TIniFile::ParseLine(const QString &text)
{
    TLine line;
    line.Text = text;
    // The line stays lkOther, so an overlong header neither starts a section nor ends the one
    // before it.
    if (text.size() > MaxLineLength)
        return line;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u';'))
        return line;
    if (trimmed.startsWith(u'[')) {
        // The first ']' ends the name and the rest of the line is ignored: "[ A ] x" gives "A".
        // "[]" is a section with an empty name, while "[A" stays lkOther.
        const qsizetype close = trimmed.indexOf(u']');
        if (close > 0) {
            line.Kind = lkSection;
            line.Name = trimmed.mid(1, close - 1).trimmed();
        }
        return line;
    }
    // Only the first '=' splits, so "a=b=c" is key "a" with value "b=c". The value is not stored;
    // ValueOf cuts it from Text when asked.
    const qsizetype eq = text.indexOf(u'=');
    if (eq < 0)
        return line;
    line.Name = text.left(eq).trimmed();
    if (!line.Name.isEmpty())
        line.Kind = lkKey;
    return line;
}

void TIniFile::Load() const
{
    FLines.clear();
    FLoadError.clear();
    // These defaults are what a missing file keeps: UTF-8, no byte order mark, and a line break at
    // the end.
    FBom = false;
    FUtf8 = true;
    FFinalLineBreak = true;
    // The stamp is taken before reading. If the file changes meanwhile, the stored stamp is the
    // older one and the next Refresh loads again.
    FStamp = StampOnDisk();
    if (!FStamp.Exists)
        return;
    QFile file(FFileName);
    if (FStamp.Size > MaxFileSize) {
        FLoadError = QStringLiteral("file too large");
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        FLoadError = file.errorString();
        return;
    }
    // Read at most one byte beyond the bound, in case the file grew since the stat.
    QByteArray bytes = file.read(MaxFileSize + 1);
    if (bytes.size() > MaxFileSize) {
        FLoadError = QStringLiteral("file too large");
        return;
    }
    // The encoding is decided once for all bytes, before the split. The mark is cut off here so it
    // cannot stick to the first line's name; Serialize puts it back.
    FUtf8 = IsValidUtf8(bytes);
    FBom = FUtf8 && bytes.startsWith("\xEF\xBB\xBF");
    if (FBom)
        bytes.remove(0, 3);
    if (bytes.isEmpty())
        return;
    // Split the bytes, not the text, so every line keeps its own bytes for writing back
    // (a Windows-1251 byte without a character, 0x98, survives that way).
    FFinalLineBreak = bytes.endsWith('\n');
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    // For "a=1\r\nb=2" the first pass stores "a=1" with Crlf set and moves start to 5; the second
    // finds no '\n' and takes the rest up to 8. A final '\n' adds no empty line, because start
    // then equals n.
    while (start < n) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = n;
        qsizetype lineEnd = end;
        // A CR belongs to the break only directly before the LF; any other CR stays in Raw.
        // Testing end > start keeps the index inside this line, as a blank line at offset 0 would
        // otherwise read position -1.
        const bool crlf = end < n && end > start && bytes[end - 1] == '\r';
        if (crlf)
            --lineEnd;
        QByteArray raw = bytes.mid(start, lineEnd - start);
        TLine line = ParseLine(FUtf8 ? QString::fromUtf8(raw) : DecodeCp1251(raw));
        line.Raw = std::move(raw);
        line.Crlf = crlf;
        FLines.push_back(std::move(line));
        start = end + 1;
    }
    // A last line without a break gets the file's usual one if lines are ever added after it.
    if (!FFinalLineBreak && !FLines.empty())
        FLines.back().Crlf = FLines.front().Crlf;
}

int TIniFile::FindSection(const QString &section) const
{
    const QString name = section.trimmed();
    for (size_t i = 0; i < FLines.size(); ++i) {
        ++FLinesExamined;
        if (FLines[i].Kind == lkSection && SameName(FLines[i].Name, name))
            return int(i);
    }
    return -1;
}

// The header index must be valid, not -1. For the last section the result is the size of the list,
// which suits erase and insert as an end position.
int TIniFile::SectionEnd(int header) const
{
    size_t i = size_t(header) + 1;
    while (i < FLines.size() && FLines[i].Kind != lkSection) {
        ++FLinesExamined;
        ++i;
    }
    return int(i);
}

int TIniFile::FindKey(int header, const QString &key) const
{
    // Accepting -1 lets callers pass the result of FindSection straight in.
    if (header < 0)
        return -1;
    const QString name = key.trimmed();
    for (size_t i = size_t(header) + 1; i < FLines.size() && FLines[i].Kind != lkSection; ++i) {
        ++FLinesExamined;
        if (FLines[i].Kind == lkKey && SameName(FLines[i].Name, name))
            return int(i);
    }
    return -1;
}

QString TIniFile::ValueOf(int line) const
{
    // The index must be that of an lkKey line, which is certain to contain '='.
    const QString &text = FLines[line].Text;
    return text.mid(text.indexOf(u'=') + 1).trimmed();
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    Refresh();
    const int line = FindKey(FindSection(section), key);
    // The default is for a missing key only; a key with nothing after '=' gives an empty string.
    return line < 0 ? def : ValueOf(line);
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    // A missing key yields an empty text, which has no digits, so it ends in def just like a value
    // such as "abc". "12 px" gives 12.
    return LeadingIntDef(ReadString(section, key), def);
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    // The default travels as 1 or 0. "true" has no leading digit and so gives def, while "2" and
    // "-1" count as true.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const QString &section, const QString &key, double def) const
{
    return StrToFloatDef(ReadString(section, key), def);
}

void TIniFile::BeforeChange()
{
    // Refreshing first applies the edit to the current content of the file, not to an older copy.
    Refresh();
    if (!FLoadError.isEmpty())
        throw EIniWriteError(FFileName, QStringLiteral("not changed, the file could not be read (%1)").arg(FLoadError));
}

void TIniFile::AfterChange()
{
    // UpdateFile does nothing unless this flag is set, so it comes first. If the write throws, the
    // flag stays set: the edit remains in memory and Refresh stops reloading until a write
    // succeeds.
    FDirty = true;
    if (FAutoFlush)
        UpdateFile();
}

bool TIniFile::DefaultCrlf() const
{
    // New lines take the style of the first line; an empty file gets plain LF.
    return !FLines.empty() && FLines.front().Crlf;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    BeforeChange();
    // Names are cleaned before the search, so the name looked up is the same one that would be
    // written.
    const QString sectionName = OneLine(section).trimmed();
    const QString keyName = OneLine(key).trimmed();
    const QString cleanValue = OneLine(value);
    int header = FindSection(sectionName);
    int line = FindKey(header, keyName);
    if (line >= 0) {
        // Keep the key as spelled in the file (and its indentation, byte for byte); replace
        // the value only.
        const QByteArray value = Encoded(cleanValue);
        // The new value was encoded before this line is touched, because encoding may convert
        // every Raw to UTF-8. Cutting Raw earlier would join bytes of two code pages.
        TLine &entry = FLines[line];
        // '=' is the same single byte in both encodings, so Text and Raw are cut at the same
        // character. "Size = 10" set to "12" becomes "Size =12".
        entry.Text = entry.Text.left(entry.Text.indexOf(u'=') + 1) + cleanValue;
        entry.Raw = entry.Raw.left(entry.Raw.indexOf('=') + 1) + value;
        AfterChange();
        return;
    }
    const bool crlf = DefaultCrlf();
    if (header < 0) {
        FLines.push_back(MakeLine(u'[' + sectionName + u']', crlf));
        header = int(FLines.size()) - 1;
        FFinalLineBreak = true;
    }
    // After the last entry of the section, ahead of trailing comments and blank lines.
    int insertAt = header + 1;
    // With the header at 0, keys at 1 and 2, a blank line at 3 and the next header at 4, end is 4
    // and insertAt moves from 1 to 3, ahead of the blank line.
    const int end = SectionEnd(header);
    for (int i = header + 1; i < end; ++i)
        if (FLines[i].Kind == lkKey)
            insertAt = i + 1;
    TLine entry = MakeLine(keyName + u'=' + cleanValue, crlf);
    // The new line becomes the last one, and it is to end with a break even if the former last
    // line had none.
    if (insertAt == int(FLines.size()))
        FFinalLineBreak = true;
    FLines.insert(FLines.begin() + insertAt, entry);
    AfterChange();
}

void TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::WriteFloat(const QString &section, const QString &key, double value)
{
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 is stored as "0.3". Large values may
    // come out with an exponent, which ReadFloat accepts.
    WriteString(section, key, QString::number(value, 'g', 15));
}

void TIniFile::DeleteKey(const QString &section, const QString &key)
{
    BeforeChange();
    const int header = FindSection(section);
    bool removed = false;
    // Duplicates must go too, or the next one would become the first match and the key would seem
    // to live on. The header index stays valid because the erased lines lie behind it.
    for (int line = FindKey(header, key); line >= 0; line = FindKey(header, key)) {
        FLines.erase(FLines.begin() + line);
        removed = true;
    }
    if (removed)
        AfterChange();
}

void TIniFile::EraseSection(const QString &section)
{
    BeforeChange();
    bool removed = false;
    // Later sections of the same name go as well, each with its comments and blank lines up to the
    // next header. The search restarts because erasing shifts the indices.
    for (int header = FindSection(section); header >= 0; header = FindSection(section)) {
        FLines.erase(FLines.begin() + header, FLines.begin() + SectionEnd(header));
        removed = true;
    }
    if (removed)
        AfterChange();
}

void TIniFile::CreateSection(const QString &section)
{
    BeforeChange();
    const QString name = OneLine(section).trimmed();
    if (FindSection(name) >= 0)
        return;
    FLines.push_back(MakeLine(u'[' + name + u']', DefaultCrlf()));
    FFinalLineBreak = true;
    AfterChange();
}

void TIniFile::ReadSection(const QString &section, QStringList &keys) const
{
    keys.clear();
    QStringList lines;
    ReadSectionValues(section, lines);
    // ParseLine splits at the first '=', so a name cannot contain one and this cut returns it
    // whole.
    for (const QString &line : lines)
        keys.append(line.left(line.indexOf(u'=')));
}

void TIniFile::ReadSectionValues(const QString &section, QStringList &lines) const
{
    // One pass over the section: each key once, in file order, with its first value.
    lines.clear();
    Refresh();
    const int header = FindSection(section);
    if (header < 0)
        return;
    QSet<QString> seen;
    for (size_t i = size_t(header) + 1; i < FLines.size() && FLines[i].Kind != lkSection; ++i) {
        ++FLinesExamined;
        if (FLines[i].Kind != lkKey)
            continue;
        // Folded names in a set find duplicates regardless of case without rescanning the earlier
        // lines.
        const QString folded = FLines[i].Name.toCaseFolded();
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        lines.append(FLines[i].Name + u'=' + ValueOf(int(i)));
    }
}

void TIniFile::ReadSections(QStringList &sections) const
{
    sections.clear();
    Refresh();
    QSet<QString> seen;
    for (const TLine &line : FLines) {
        if (line.Kind != lkSection)
            continue;
        const QString folded = line.Name.toCaseFolded();
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        sections.append(line.Name);
    }
}

bool TIniFile::SectionExists(const QString &section) const
{
    Refresh();
    return FindSection(section) >= 0;
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    Refresh();
    return FindKey(FindSection(section), key) >= 0;
}

QByteArray TIniFile::Serialize() const
{
    QByteArray bytes;
    if (FBom)
        bytes.append("\xEF\xBB\xBF");
    for (size_t i = 0; i < FLines.size(); ++i) {
        bytes.append(FLines[i].Raw);
        // Each line brings its own ending, so mixed endings survive; only the last one depends on
        // FFinalLineBreak.
        if (i + 1 < FLines.size() || FFinalLineBreak)
            bytes.append(FLines[i].Crlf ? "\r\n" : "\n");
    }
    return bytes;
}

TIniFile::TLine TIniFile::MakeLine(const QString &text, bool crlf)
{
    // The new line is not in FLines yet, so a conversion started here does not reach it; its bytes
    // already come back in the resulting code page.
    const QByteArray raw = Encoded(text);
    TLine line = ParseLine(text);
    line.Raw = raw;
    line.Crlf = crlf;
    return line;
}

// The bytes of a new text in the file's code page. A Windows-1251 file that cannot hold the
// text becomes UTF-8 as a whole first, so a file never mixes the two.
QByteArray TIniFile::Encoded(const QString &text)
{
    QByteArray bytes;
    if (!FUtf8 && EncodeCp1251(text, bytes))
        return bytes;
    if (!FUtf8)
        ConvertToUtf8();
    return text.toUtf8();
}

void TIniFile::ConvertToUtf8()
{
    // Raw is rebuilt from the decoded text for all lines together. FBom needs no change, since
    // Load sets it only for UTF-8 files.
    for (TLine &line : FLines)
        line.Raw = line.Text.toUtf8();
    FUtf8 = true;
}

void TIniFile::UpdateFile()
{
    if (!FDirty)
        return;
    QString error;
    if (!TSafeFileWriter::WriteWhole(FFileName, Serialize(), &error))
        throw EIniWriteError(FFileName, error);
    FDirty = false;
    // Taking the stamp of our own write keeps the next Refresh from reading the same content back.
    FStamp = StampOnDisk();
}
