/*
 * Holds the program-wide state object and the shared routines around it: text parsing, file
 * clean-up, help lookup, partition and filter lists, private fonts and cursors. The state is built
 * on first use and read here through TessaroGlobals(), so its folder paths must be filled in
 * before the help, partition, font and cursor routines run. The help opener, font ids and cursors
 * live in separate function-local statics, which a reset of the state leaves untouched. Text
 * parsing builds up in layers: the picture filter rests on SplitString, and shape descriptions on
 * TolerantStrToFloat.
 */
#include "foundation/state/TessaroGlobal.h"

#include "platform/rt/DialogService.h"
#include "platform/rt/IniFile.h"
#include "platform/rt/Numbers.h"
#include "platform/rt/Paths.h"
#include "platform/rt/StringList.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>

#include <cmath>
#include <map>
#include <utility>

namespace {

// A function-local static is constructed at the first call, so the state does not depend on the
// initialisation order of other units.
std::unique_ptr<TTessaroGlobals> &GlobalsHolder()
{
    static std::unique_ptr<TTessaroGlobals> holder = std::make_unique<TTessaroGlobals>();
    return holder;
}

THelpFileOpener &HelpFileOpener()
{
    static THelpFileOpener opener;
    return opener;
}

// Font ids of the private fonts we added, so that they can be removed at the end.
QList<int> &PrivateFontIds()
{
    static QList<int> ids;
    return ids;
}

// Narrower than QChar::isSpace(): a no-break space, for example, is not a blank here and survives
// the trimming of a field value.
bool IsBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

QString TrimRightBlanks(const QString &s)
{
    qsizetype end = s.size();
    while (end > 0 && IsBlank(s[end - 1]))
        --end;
    return s.left(end);
}

} // namespace

TTessaroGlobals::TTessaroGlobals() = default;
TTessaroGlobals::~TTessaroGlobals() = default;

TTessaroGlobals &TessaroGlobals() { return *GlobalsHolder(); }

// Replaces the whole object, so a reference or pointer obtained from TessaroGlobals() before this
// call dangles afterwards; fetch it again.
void ResetTessaroGlobals() { GlobalsHolder() = std::make_unique<TTessaroGlobals>(); }

// --- String and line routines -------------------------------------------------------------

void TrimLeadingSeparators(QString &s)
{
    // Only blanks and commas count as separators; a leading tab stops the scan.
    qsizetype i = 0;
    while (i < s.size() && (s[i] == u' ' || s[i] == u','))
        ++i;
    s.remove(0, i);
}

// Compares only the length of the shorter text, so "MESSAGE 5" matches "mess", but so does "me",
// and an empty text matches everything. Callers that need a real keyword must rule out empty lines
// first, as ParseTextListLines does. Letters outside ASCII must agree in case.
bool SameStart(const QString &text, const QString &keyword)
{
    if (text.isEmpty() || keyword.isEmpty())
        return true;
    const qsizetype n = std::min(text.size(), keyword.size());
    for (qsizetype i = 0; i < n; ++i) {
        QChar a = text[i], b = keyword[i];
        // Only ASCII letters are folded, like the original's upper-casing.
        if (a.unicode() < 128)
            a = a.toUpper();
        if (b.unicode() < 128)
            b = b.toUpper();
        if (a != b)
            return false;
    }
    return true;
}

// Example: "mess1: , Hello ; note" becomes "Hello". The result is inverted compared with the usual
// success flag: true means there was no ':' and s is unchanged.
bool ExtractFieldValue(QString &s)
{
    const qsizetype colon = s.indexOf(u':');
    if (colon < 0)
        return true;
    // The search starts behind the colon, so a ';' earlier in the line does not end the value.
    const qsizetype semicolon = s.indexOf(u';', colon + 1);
    QString value = semicolon < 0 ? s.mid(colon + 1) : s.mid(colon + 1, semicolon - colon - 1);
    TrimLeadingSeparators(value);
    s = TrimRightBlanks(value);
    return false;
}

// Each delimiter closes one field, so "jpg; bmp;" gives "jpg" and "bmp", while "jpg;bmp" gives
// only "jpg" and a text without delimiter gives an empty list. Empty fields between delimiters are
// kept.
TArrString SplitString(const QString &text, QChar delimiter)
{
    TArrString parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == delimiter) {
            parts.append(text.mid(start, i - start).trimmed());
            start = i + 1;
        }
    }
    // What follows the last delimiter is not a field.
    return parts;
}

QString GetNamedValue(const QStringList &lines, const QString &name)
{
    return TStringList(lines).Values(name);
}

QString GetLangString(const QStringList &list, int n)
{
    return n >= 0 && n < list.size() ? list[n] : QString();
}

QString MessageText(int n) { return GetLangString(TessaroGlobals().MessageList, n); }

QString CaptionText(int n) { return GetLangString(TessaroGlobals().CaptionList, n); }

// Any character other than an ASCII digit or '-' is turned into a point, so "12,5" reads as 12.5.
// Text that still is not a plain number, such as an empty one, "1.2.3" or "5-", gives 10 instead
// of an error; a caller cannot tell this from a real 10.
float TolerantStrToFloat(const QString &text)
{
    constexpr float unreadable = 10.0f;
    QString s = text.trimmed();
    for (QChar &c : s) {
        if (!c.isDigit() && c != u'-')
            c = u'.';
        else if (c.isDigit() && c.unicode() > 127)
            c = u'.'; // only ASCII digits are digits to the number conversion
    }
    static const QRegularExpression number(QStringLiteral("^-?(\\d+\\.?\\d*|\\.\\d+)$"));
    if (!number.match(s).hasMatch())
        return unreadable;
    bool ok = false;
    const double value = s.toDouble(&ok);
    // The limit lies just under the largest float, which keeps the narrowing cast below in range.
    if (!ok || !std::isfinite(value) || std::fabs(value) > 3.4e38)
        return unreadable;
    return static_cast<float>(value);
}

// --- Files and folders --------------------------------------------------------------------

void DeleteFolder(const QString &folder)
{
    QDir dir(folder);
    if (!dir.exists())
        return;
    // Hidden and System must be asked for explicitly; an entry left out of this list would remain
    // and keep the folder from being removed.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // Sub-folders are not descended: they and the folder itself stay.
        if (entry.isDir() && !entry.isSymLink())
            continue;
        // A write-protected entry goes too. A link is removed as it is: changing the
        // permissions would change what it points to, somewhere outside the folder.
        if (!entry.isSymLink())
            QFile::setPermissions(entry.filePath(), QFile::permissions(entry.filePath()) | QFile::WriteOwner);
        QFile::remove(entry.filePath());
    }
    // rmdir removes only an empty directory: the folder goes when nothing is left in it and stays
    // when a sub-folder or an undeletable entry remains.
    QDir().rmdir(folder);
}

void DeleteMatchingFiles(const QString &maskWithFolder)
{
    DeleteFilesByMask(ExtractFilePath(maskWithFolder), ExtractFileName(maskWithFolder));
}

namespace {

// Deletes the files of the folder whose names start with prefix (without regard to case).
// The prefix is taken literally: a design named "a*" deletes only what belongs to "a*".
void DeleteFilesStartingWith(const QString &folder, const QString &prefix)
{
    for (const QString &name : ListFolder(folder, QStringLiteral("*"), lkFiles)) {
        if (name.startsWith(prefix, Qt::CaseInsensitive))
            QFile::remove(folder + name);
    }
}

} // namespace

// For "card.frm" the prefixes are "card." in the folder itself and "card_" in its "image"
// sub-folder. The separator belongs to the prefix so that "card2.frm" is not taken along.
void DeleteDesignFiles(const QString &folder, const QString &designFileName)
{
    const QString dir = IncludeTrailingSlash(folder);
    const QString base = ChangeFileExt(ExtractFileName(designFileName), QString());
    // Without a base name the prefixes would shrink to "." and "_" and match files of no
    // particular design.
    if (base.isEmpty())
        return;
    // The design file and its accompanying files, then the pictures saved for it.
    DeleteFilesStartingWith(dir, base + u'.');
    const QString imageFolder = FindFileCaseInsensitive(dir + QStringLiteral("image/"));
    if (!imageFolder.isEmpty())
        DeleteFilesStartingWith(IncludeTrailingSlash(imageFolder), base + u'_');
}

bool EnsureFolderExists(const QString &path, const QString &question, const QString &failureText)
{
    // A relative path is resolved against the current directory of the process, not the program
    // folder.
    const QString folder = path.startsWith(u'/') ? path : QDir::currentPath() + u'/' + path;
    if (QFileInfo(folder).isDir())
        return true;
    if (MessageBox(question, QString(), MB_OKCANCEL) == IDOK)
        QDir().mkpath(folder);
    // Success is judged by looking at the disk again, not by the result of mkpath. A user who
    // declines the question therefore also gets the failure text.
    if (QFileInfo(folder).isDir())
        return true;
    MessageBox(failureText, QString(), MB_OK);
    return false;
}

// Appends to what the list already holds, and includes sub-folders as well as files. A null list
// is ignored.
void ListFolderFiles(QStringList *list, const QString &folder, const QString &mask, bool keepExtension)
{
    if (!list)
        return;
    for (const QString &name : ListFolder(IncludeTrailingSlash(folder), mask, lkFilesAndFolders))
        list->append(keepExtension ? name : ChangeFileExt(name, QString()));
}

// --- Design description and help ----------------------------------------------------------

QString GetDesignFolder(const TDesignInfo &info)
{
    // The result is relative, for example "cards/birthday/kids/". A deeper level counts only when
    // the level above it is set, so Level4Folder is ignored while Level3Folder is empty.
    QString folder = info.PartitionId + u'/';
    if (!info.CategoryFolder.isEmpty()) {
        folder += info.CategoryFolder + u'/';
        if (!info.Level3Folder.isEmpty()) {
            folder += info.Level3Folder + u'/';
            if (!info.Level4Folder.isEmpty())
                folder += info.Level4Folder + u'/';
        }
    }
    // The user's own designs of a partition all live in one folder.
    if (folder.contains(QStringLiteral("users")))
        folder = info.PartitionId + QStringLiteral("/users/");
    return folder;
}

// The last three characters are taken as the extension and replaced in turn, so the name must end
// in a three-letter one: "guide.hlp" is tried as "guide.txt" first and "guide.htm" last. The order
// decides which file wins when several exist.
QString FindHelpFile(const QString &fileName)
{
    const QString stem = fileName.left(std::max<qsizetype>(0, fileName.size() - 3));
    for (const char *ext : {"txt", "rtf", "chm", "hlp", "htm"}) {
        const QString found = FindFileCaseInsensitive(stem + QLatin1String(ext));
        if (!found.isEmpty() && QFileInfo(found).isFile())
            return found;
    }
    return {};
}

THelpFileOpener SetHelpFileOpener(THelpFileOpener opener) { return std::exchange(HelpFileOpener(), std::move(opener)); }

void OpenHelpFile(const QString &path)
{
    if (HelpFileOpener())
        HelpFileOpener()(path);
}

bool HelpFileOpenerInstalled() { return bool(HelpFileOpener()); }

QString AccompanyingDocumentName(const QString &remark)
{
    return remark.contains(u'\\') ? PathFromIni(remark) : remark;
}

// A name without '/' is looked up in the "users" folder of the current partition, so the result
// depends on DesignInfo as well as on the remark.
QString DesignHelpFile(const QString &remark)
{
    const QString name = AccompanyingDocumentName(remark);
    if (name.trimmed().isEmpty())
        return {};
    const TTessaroGlobals &g = TessaroGlobals();
    const QString path = name.contains(u'/')
        ? name
        : g.TemplateFolder + g.DesignInfo.PartitionId + QStringLiteral("/users/") + name;
    const QString found = FindFileCaseInsensitive(path);
    if (found.isEmpty() || !QFileInfo(found).isFile())
        return {};
    // Designs and archives come from downloaded packages, so a remark may name any file: only
    // the program's own folders of designs serve one.
    const QString work = g.Param.WorkFolder.isEmpty() ? QString() : IncludeTrailingSlash(g.Param.WorkFolder);
    for (const QString &folder : {g.TemplateFolder, g.AltTemplateFolder, g.DesignFolder, work})
        if (LiesBelow(found, folder))
            return found;
    return {};
}

// No document ends quietly, and a document that cannot be served is reported with message 82 and
// its name. A document that is found while no opener is installed produces neither a window nor a
// message.
void ShowDesignHelp(const std::optional<QString> &accompanyingDocument)
{
    if (!accompanyingDocument)
        return;
    const QString found = DesignHelpFile(*accompanyingDocument);
    if (!found.isEmpty()) {
        if (HelpFileOpener())
            HelpFileOpener()(found);
        return;
    }
    MessageBox(MessageText(82) + u' ' + AccompanyingDocumentName(*accompanyingDocument), QString(), MB_OK);
}

// --- Shape descriptions, partition list, picture filter - ----------------------------------

TShapeSpec ParseShapeSpec(const QString &text)
{
    // Expected order is kind;left;top;width;height, with Left before Top although the struct
    // declares Top first. "ShapeEllipse;10;20;30,5;40" gives Kind 3, Left 10, Top 20, Width 30.5,
    // Height 40. Fewer than five fields give an all-zero spec; an unknown kind keeps Kind 0 but
    // still gets its numbers, and an unreadable number becomes 10.
    TShapeSpec spec;
    const QStringList fields = text.split(u';');
    if (fields.size() < 5)
        return spec;
    const QString kind = fields[0].trimmed();
    static const std::pair<const char *, std::uint8_t> kinds[] = {
        {"shapeline", 1}, {"shaperectangle", 2}, {"shapeellipse", 3}, {"shaperoundrect", 4}};
    for (const auto &[name, code] : kinds) {
        if (kind.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            spec.Kind = code;
    }
    spec.Left = TolerantStrToFloat(fields[1]);
    spec.Top = TolerantStrToFloat(fields[2]);
    spec.Width = TolerantStrToFloat(fields[3]);
    spec.Height = TolerantStrToFloat(fields[4]);
    return spec;
}

// Appends one entry per "caption=folder;..." line without clearing the list, so loading twice
// doubles the entries unless FreePartitionList runs in between.
void LoadPartitionList(TPartitionList &list)
{
    const TIniFile ini(TessaroGlobals().OptionFilePath);
    QStringList lines;
    ini.ReadSectionValues(QStringLiteral("main_gallery"), lines);
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString value = line.mid(eq + 1);
        auto info = std::make_unique<TQvQueryInfo>();
        // Without a ';' indexOf gives -1, and left(-1) returns the whole value, which then is the
        // folder.
        info->Folder = value.left(value.indexOf(u';')).trimmed();
        info->FolderPath = info->Folder + u'/';
        info->Caption = line.left(eq);
        // Braced initialisers are evaluated left to right, so the caption is copied before info is
        // moved from; swapping the two would read through a null pointer.
        list.push_back({info->Caption, std::move(info)});
    }
}

void FreePartitionList(TPartitionList &list)
{
    while (!list.empty())
        list.pop_back();
}

// "jpg;bmp;" becomes "|*.jpg;*.bmp|". The closing ';' is needed because SplitString drops what
// follows the last delimiter; a lone "jpg" gives an empty result.
QString BuildFilterPart(const QString &extensions)
{
    const TArrString parts = SplitString(extensions, u';');
    if (parts.isEmpty())
        return {};
    QStringList masks;
    for (const QString &ext : parts)
        masks.append(QStringLiteral("*.") + ext);
    return u'|' + masks.join(u';') + u'|';
}

bool SetPictureDialogFilter(QString &dialogFilter)
{
    const QString path = FindFileCaseInsensitive(TessaroGlobals().Param.InterfaceFolder + QStringLiteral("qv.ini"));
    if (path.isEmpty())
        return false;
    return BuildPictureDialogFilter(TIniFile(path), dialogFilter);
}

bool BuildPictureDialogFilter(const TIniFile &ini, QString &dialogFilter)
{
    QStringList formats, names;
    ini.ReadSectionValues(QStringLiteral("FilterFormats"), formats);
    ini.ReadSectionValues(QStringLiteral("FilterNames"), names);
    if (formats.isEmpty() || names.isEmpty() || formats.size() != names.size())
        return false;
    // A line without '=' is used whole, since indexOf then gives -1 and mid starts at 0.
    auto valueOf = [](const QString &line) { return line.mid(line.indexOf(u'=') + 1); };
    QString filter;
    for (qsizetype i = 0; i < formats.size(); ++i) {
        // Name and format are paired by index, not by their keys. With name "Photos" and format
        // "jpg;bmp;" the entry is "Photos|*.jpg;*.bmp|"; a format without masks drops its name
        // too, which keeps the name and mask parts alternating.
        const QString masks = BuildFilterPart(valueOf(formats[i]));
        if (!masks.isEmpty())
            filter += valueOf(names[i]) + masks;
    }
    if (filter.isEmpty())
        return false;
    dialogFilter = filter;
    return true;
}

// --- Fonts --------------------------------------------------------------------------------

void RegisterPrivateFonts(bool add)
{
    // Removal works only from the ids remembered while adding, and clearing them makes a second
    // removal harmless.
    if (!add) {
        for (int id : PrivateFontIds())
            QFontDatabase::removeApplicationFont(id);
        PrivateFontIds().clear();
        return;
    }
    const QString folder = TessaroGlobals().Param.ResourceFolder + QStringLiteral("Fonts/");
    const QFileInfoList fonts = QDir(folder).entryInfoList(QStringList{QStringLiteral("*.ttf")}, QDir::Files);
    for (const QFileInfo &font : fonts) {
        const int id = QFontDatabase::addApplicationFont(font.filePath());
        // Qt returns -1 for a font it could not load; such a file is skipped and the others are
        // still registered.
        if (id >= 0)
            PrivateFontIds().append(id);
    }
}

// --- Cursors ------------------------------------------------------------------------------

namespace {

// Starts empty and is filled by LoadCustomCursors, so no QCursor is created during static
// initialisation, before the GUI application exists.
std::map<int, QCursor> &CustomCursors()
{
    static std::map<int, QCursor> cursors;
    return cursors;
}

QCursor CursorFromResource(const char *name, Qt::CursorShape fallback)
{
    const QString path = FindFileCaseInsensitive(TessaroGlobals().Param.ResourceFolder + QLatin1String(name));
    QImage image;
    if (path.isEmpty() || !image.load(path))
        return QCursor(fallback);
    // No hot spot is passed, so Qt places it at the centre of the picture.
    return QCursor(QPixmap::fromImage(image));
}

} // namespace

// Needs ResourceFolder to be set. Calling it again replaces both cursors.
void LoadCustomCursors()
{
    CustomCursors()[crSelNewPoint] = CursorFromResource("SELNEWPOINT.cur", Qt::CrossCursor);
    CustomCursors()[crRotate] = CursorFromResource("ROTATE.cur", Qt::SizeAllCursor);
}

// An id that is not in the map gives the arrow, which includes both custom ids until
// LoadCustomCursors has run.
QCursor ScreenCursor(int id)
{
    const auto found = CustomCursors().find(id);
    return found != CustomCursors().end() ? found->second : QCursor(Qt::ArrowCursor);
}
