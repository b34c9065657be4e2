/*
 * Translates form texts from an ini file, measures free memory, names and clears temporary files,
 * lists folders, loads shape lists and picks save formats by extension. The services are largely
 * independent; the temporary folder, the message title and the known formats come from
 * CoreGlobals. MakeFreeTempName creates nothing, so EnsureTempFolder must have made the folder
 * before such a name is written to. Failures come back as values such as false or an empty string,
 * except in GetFileSize, which throws.
 */
#include "imageeditor/core/CoreServices.h"

#include "platform/imaging/ImageCodecs.h"
#include "platform/imaging/StatusCallback.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/IniFile.h"
#include "platform/rt/Paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <algorithm>

namespace {

const QString Termins = QStringLiteral("Termins");

// The present text doubles as the default, so a missing key or a null Ini leaves the component's
// text as it was.
QString Lookup(const TIniFile *Ini, const QString &Key, const QString &Present)
{
    return Ini ? Ini->ReadString(Termins, Key, Present) : Present;
}

void TranslateHintAndCaption(const TIniFile *Ini, const QString &Prefix, TComponentTexts &C)
{
    // A component without a hint stays without one, even if the ini file has a text for it.
    if (!C.Hint.isEmpty())
        C.Hint = Lookup(Ini, Prefix + QLatin1String("Hint"), C.Hint);
    C.Caption = Lookup(Ini, Prefix, C.Caption);
}

void TranslateItems(const TIniFile *Ini, const QString &Prefix, QStringList &Items)
{
    // Keys count from 0: the second item under the prefix "MainList" is read from "MainListItem1".
    for (int I = 0; I < Items.size(); ++I)
        Items[I] = Lookup(Ini, Prefix + QLatin1String("Item") + QString::number(I), Items[I]);
}

// Available memory plus free swap, the counterpart of the free page file.
quint64 AvailableMemory()
{
    QFile Info(QStringLiteral("/proc/meminfo"));
    // Unknown memory is reported as the largest value, so IsLowMemoryAt never takes a failed
    // reading for a shortage.
    if (!Info.open(QIODevice::ReadOnly))
        return ~quint64(0);
    quint64 Total = 0;
    bool Found = false;
    for (const QByteArray &Line : Info.readAll().split('\n')) {
        if (Line.startsWith("MemAvailable:") || Line.startsWith("SwapFree:")) {
            // The values are padded with blanks and given in kB; simplified() closes the gaps so
            // that the number is always the second part.
            const QList<QByteArray> Parts = Line.simplified().split(' ');
            if (Parts.size() >= 2) {
                Total += Parts[1].toULongLong() * 1024;
                Found = true;
            }
        }
    }
    return Found ? Total : ~quint64(0);
}

QString ElevenDigits()
{
    QString Digits;
    for (int I = 0; I < 11; ++I)
        Digits += QChar(u'0' + QRandomGenerator::global()->bounded(10));
    return Digits;
}

// Folder must end in a slash, because names are appended to it directly. A folder's own files come
// before those of its subfolders, and Pattern is a case-insensitive part of the name, not a
// wildcard.
void ListInto(const QString &Folder, const QString &Pattern, QStringList &List, int Depth)
{
    constexpr int MaxDepth = 64; // a guard against link loops the file system might still present
    if (Depth > MaxDepth)
        return;
    const QDir Dir(Folder);
    const auto Sorted = QDir::Name | QDir::IgnoreCase;
    for (const QFileInfo &File : Dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, Sorted)) {
        if (File.fileName().startsWith(QLatin1Char('.')))
            continue;
        if (Pattern.isEmpty() || File.fileName().toUpper().contains(Pattern.toUpper()))
            List.append(Folder + File.fileName());
    }
    for (const QFileInfo &Sub : Dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, Sorted)) {
        // Linked folders are not entered, which keeps a link to a parent from listing the same
        // files again.
        if (Sub.fileName().startsWith(QLatin1Char('.')) || Sub.isSymLink())
            continue;
        ListInto(Folder + Sub.fileName() + QLatin1Char('/'), Pattern, List, Depth + 1);
    }
}

// False for text that is not a whole decimal number or does not fit an int; blanks around it are
// accepted.
bool ParseDecimal(const QString &Text, int &Value)
{
    bool Ok = false;
    Value = Text.trimmed().toInt(&Ok, 10);
    return Ok;
}

} // namespace

void TranslateForm(const TIniFile *Ini, const QString &FormName, QVector<TComponentTexts> &Components)
{
    for (TComponentTexts &C : Components) {
        const QString Key = FormName + C.Name;
        switch (C.Class) {
        case ccLabel:
        case ccRadioButton:
        case ccGroupBox:
        case ccCheckBox:
            C.Caption = Lookup(Ini, Key, C.Caption);
            break;
        case ccBitBtn:
            // The name alone gives a text shared by all forms; the second lookup uses that result
            // as its default, so a text for this form wins.
            TranslateHintAndCaption(Ini, C.Name, C);
            TranslateHintAndCaption(Ini, Key, C);
            break;
        case ccButton:
            TranslateHintAndCaption(Ini, Key, C);
            break;
        case ccToolButton:
            if (!C.Hint.isEmpty())
                C.Hint = Lookup(Ini, Key + QLatin1String("Hint"), C.Hint);
            break;
        case ccComboBox:
        case ccListBox:
        case ccPageControl:
            TranslateItems(Ini, Key, C.Items);
            break;
        case ccRadioGroup:
            C.Caption = Lookup(Ini, Key, C.Caption);
            TranslateItems(Ini, Key, C.Items);
            break;
        case ccOther:
            break;
        }
    }
}

void ShowStatusMessage(const TConnectorObject &Context, int Code)
{
    DialogService().MessageBox(StatusMessageText(Code, Context.FileName), CoreGlobals().ApplicationTitle, MB_OK,
                               MB_ICONERROR);
}

bool IsLowMemoryAt(quint64 AvailableBytes)
{
    // The division drops the remainder: 100,999,999 bytes give 100 and count as low, 101,000,000
    // give 101 and do not.
    return AvailableBytes / 1000000 < 101;
}

bool IsLowMemory()
{
    return IsLowMemoryAt(AvailableMemory());
}

quint64 AvailableMemoryBytes()
{
    return AvailableMemory();
}

void MakeTempName(const QString &Folder, const QString &Ext, QString &Name)
{
    // Only the digits and the extension are lowered; Folder keeps its case and must already end in
    // a slash.
    Name = Folder + (ElevenDigits() + Ext).toLower();
}

// Empty when 1000 random names were all taken, so callers must check the result before using it as
// a path.
QString MakeFreeTempName(const QString &Folder, const QString &Ext)
{
    constexpr int Attempts = 1000;
    QString Name;
    for (int I = 0; I < Attempts; ++I) {
        MakeTempName(Folder, Ext, Name);
        if (!QFileInfo::exists(Name))
            return Name;
    }
    return QString();
}

bool EnsureTempFolder(const QString &Folder)
{
    if (Folder.isEmpty() || !QDir().mkpath(Folder))
        return false;
    // Creating a file proves that the folder can be written to, which mkpath does not show for an
    // existing one. The probe removes itself on return.
    QTemporaryFile Probe(IncludeTrailingSlash(Folder) + QStringLiteral("probe-XXXXXX"));
    return Probe.open();
}

void EmptyTempFolder(const QString &Folder)
{
    if (Folder.isEmpty())
        return;
    // Files in subfolders go too, but the folders themselves stay, and a file that cannot be
    // removed is passed over.
    QDirIterator It(Folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (It.hasNext())
        QFile::remove(It.next());
}

void EmptyTempFolder()
{
    EmptyTempFolder(CoreGlobals().TempFolder);
}

// Appends to List without clearing it, so several folders can be gathered into one list.
void ListFilesRecursive(const QString &Folder, const QString &Pattern, QStringList &List)
{
    if (Folder.isEmpty())
        return;
    ListInto(IncludeTrailingSlash(Folder), Pattern, List, 0);
}

EFileSizeError::EFileSizeError(const QString &FileName)
    : std::runtime_error(("Cannot open file " + FileName).toStdString())
{
}

qint64 GetFileSize(const QString &FileName)
{
    QFile File(FileName);
    if (!File.open(QIODevice::ReadOnly))
        throw EFileSizeError(FileName);
    return File.size();
}

// Each section names a picture sheet, and its other keys hold "X;Y;caption;file" entries:
// "10;20;Star;star.png" cuts the 26 x 26 tile at (10, 20). Returns the number of malformed
// entries; sections without a usable sheet are passed over uncounted. A null ImageList gives the
// entries without tiles.
int LoadShpImageList(QVector<QImage> *ImageList, TASelInfo &List, const QString &ShpFile)
{
    if (ImageList)
        ImageList->clear();
    if (!QFileInfo(ShpFile).isFile())
        return 0;
    const TIniFile Ini(ShpFile);
    const QString ShpFolder = ExtractFilePath(ShpFile);
    const QString FileNameKey = QStringLiteral("FileName");
    int Skipped = 0;
    QStringList Sections;
    Ini.ReadSections(Sections);
    for (const QString &Section : Sections) {
        const QString SheetName = PathFromIni(Ini.ReadString(Section, FileNameKey));
        if (SheetName.isEmpty())
            continue;
        const QString SheetPath = FindFileCaseInsensitive(ShpFolder + SheetName);
        if (SheetPath.isEmpty())
            continue;
        const QImage Sheet = QImage(SheetPath).convertToFormat(QImage::Format_RGB888);
        if (Sheet.isNull())
            continue;
        const QString SheetFolder = ExtractFilePath(SheetPath);
        QStringList Keys;
        Ini.ReadSection(Section, Keys);
        for (const QString &Key : Keys) {
            if (Key.compare(FileNameKey, Qt::CaseInsensitive) == 0)
                continue;
            TAString Fields;
            SplitFields(Ini.ReadString(Section, Key), QLatin1Char(';'), Fields);
            if (Fields.size() != 4) {
                ++Skipped;
                continue;
            }
            TSelInfo Entry;
            if (!ParseDecimal(Fields[0], Entry.X) || !ParseDecimal(Fields[1], Entry.Y)) {
                ++Skipped;
                continue;
            }
            Entry.Caption = Fields[2];
            // The file is sought beside the sheet, which may lie in another folder than the shape
            // file.
            Entry.FileName = SheetFolder + PathFromIni(Fields[3]);
            // Taken before the append, so it is the entry's own position. List is not cleared
            // here, so it matches the tile's position in ImageList only when List came in empty.
            Entry.Index = int(List.size());
            if (ImageList)
                ImageList->append(Sheet.copy(Entry.X, Entry.Y, 26, 26));
            List.append(Entry);
        }
    }
    return Skipped;
}

int LeadFormatOfExt(const QString &FileName)
{
    const QString Ext = ExtractFileExt(QString(FileName).replace(QLatin1Char('\\'), QLatin1Char('/'))).toLower();
    // ".ico" is saved as a Windows bitmap. The metafiles are written by their own routine and
    // CMP by none; the codec table holds raster codecs only.
    if (Ext == QLatin1String(".ico"))
        return LFormatBmp;
    static const QHash<QString, int> WithoutRasterCodec = {
        {QStringLiteral(".wmf"), LFormatWmf}, {QStringLiteral(".emf"), LFormatEmf}, {QStringLiteral(".cmp"), LFormatCmp}};
    if (const auto It = WithoutRasterCodec.constFind(Ext); It != WithoutRasterCodec.constEnd())
        return *It;
    // Every other extension a codec writes names its format; the rest are saved as bitmaps.
    const int Format = Ext.isEmpty() ? LFormatUnknown : LFormatOfExtension(Ext.mid(1));
    // A format without a codec, or with one that cannot encode, falls back to a bitmap, so the
    // result can differ from the name's extension.
    const LCodec *Codec = LCodecOf(Format);
    return Codec && Codec->Encode ? Format : LFormatBmp;
}

bool IsKnownFileFormat(const QString &Ext)
{
    // Only Ext is lowered, so the entries of FileFormats must be in lower case to be found.
    return CoreGlobals().FileFormats.contains(Ext.toLower());
}

int ReportProgress(int Percent)
{
    return LReportStatus(Percent);
}
