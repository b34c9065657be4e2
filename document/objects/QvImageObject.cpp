// The picture object's record, its picture files and the object-properties dialog.
#include "document/objects/QvImageObject.h"

#include "document/database/PrintDataBase.h"
#include "document/objects/AttribFormState.h"
#include "document/regions/BezierShapes.h"
#include "foundation/pictures/BitmapSmart.h"
#include "foundation/pictures/QvMetafile.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/Paths.h"
#include "platform/rt/SafeFileWriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int32_t GradientBlockLength = 12;
// All three colour bytes are 255; LoadFromFile uses this end colour when a record has no gradient
// block.
constexpr TColorRef WhiteEndColour = 16777215;
constexpr int MaxPrefixedNameLength = 65;
// SaveToFile puts this between field name and picture name, and LoadFromFile splits at its first
// occurrence.
const QString FieldSeparator = QStringLiteral("/:/");

// B of the naming rules: the design file's name without its last four characters (".shp").
QString DesignBaseName(const QString &designFilePath)
{
    // "poster.shp" gives "poster". The lower bound of 0 matters because left() with a negative
    // length would return the whole name instead of an empty one.
    const QString name = ExtractFileName(designFilePath);
    return name.left(std::max<qsizetype>(0, name.size() - 4));
}

QString ImageFolderOf(const QString &designFilePath)
{
    return ExtractFilePath(designFilePath) + QStringLiteral("Image/");
}

QString WorkFolder()
{
    // No work folder stays an empty string, without a slash added, because callers test for empty
    // to decide whether copies are made at all.
    const QString folder = TessaroGlobals().Param.WorkFolder;
    return folder.isEmpty() ? QString() : IncludeTrailingSlash(folder);
}

bool FileExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// A copy in the work folder, made whether or not it succeeds (a missing source leaves the
// object without picture, as the picture file then does not exist). Without a work folder
// (tests that set none) the source is used in place.
QString WorkCopy(const QString &source, const QString &name)
{
    const QString folder = WorkFolder();
    // The name is appended to the folder as it stands, so one that is not a plain file name is not
    // used as a target and the source path is returned.
    if (folder.isEmpty() || !IsPlainFileName(name))
        return source;
    const QString target = folder + name;
    if (FileExists(source))
        CopyPictureFile(source, target);
    return target;
}

// Returns a reference to the one process-wide setting, so that SetPictureConfinement can assign
// through it and each later load sees the new value.
QString &PictureConfinement()
{
    static QString folder;
    return folder;
}

// True when no confinement holds or the file (links resolved) lies below the confining folder.
bool AllowedByConfinement(const QString &path)
{
    const QString folder = PictureConfinement();
    if (folder.isEmpty())
        return true;
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    QString file = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist; the cleaned absolute path then
    // stands in, so that a missing file is still judged by where it would lie.
    if (file.isEmpty())
        file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The trailing slash keeps a sibling folder out: with "/tmp/a" confining, "/tmp/a/x.png"
    // passes and "/tmp/ab/x.png" does not. If the confining folder itself does not exist, its
    // canonical path is empty and every file is refused.
    if (!canonicalFolder.isEmpty() && file.startsWith(IncludeTrailingSlash(canonicalFolder)))
        return true;
    std::fprintf(stderr, "design picture left out: %s lies outside the unpacked folder %s\n", qPrintable(path),
                 qPrintable(folder));
    return false;
}

}   // namespace

void SetPictureConfinement(const QString &folder) { PictureConfinement() = folder; }

namespace {

// Number of holds per file, shared by the whole process. A path is present only while its count is
// above 0, which lets IsPictureFileHeld merely look for the key.
QHash<QString, int> &HeldPictureFiles()
{
    static QHash<QString, int> held;
    return held;
}

// Hold, release and query must use this same key. It makes different spellings of a path equal,
// such as "/w/x/../a.jpg" and "/w/a.jpg", and also works when the file does not exist. Links are
// not resolved.
QString HoldKey(const QString &path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

}   // namespace

void HoldPictureFile(const QString &path)
{
    // A path not yet held is inserted with count 0 and raised to 1; each hold needs its own
    // release.
    if (!path.isEmpty())
        ++HeldPictureFiles()[HoldKey(path)];
}

void ReleasePictureFile(const QString &path)
{
    if (path.isEmpty())
        return;
    auto it = HeldPictureFiles().find(HoldKey(path));
    // Releasing a path that is not held does nothing. Two holds need two releases before the entry
    // goes.
    if (it != HeldPictureFiles().end() && --it.value() <= 0)
        HeldPictureFiles().erase(it);
}

bool IsPictureFileHeld(const QString &path) { return !path.isEmpty() && HeldPictureFiles().contains(HoldKey(path)); }

bool CopyPictureFile(const QString &source, const QString &target, QString *error)
{
    return TSafeFileWriter::CopyWhole(source, target, error);
}

QString MakeTimeName(const QString &folder, const QString &ext, int cut)
{
    // The date and time as a day count (days since 30 December 1899 with the time as the
    // fraction), as text: its decimal separator and first characters dropped leave the digits
    // that change fastest. A name already in the folder is skipped, so two copies made within
    // the same instant do not overwrite each other.
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    const QDateTime now = QDateTime::currentDateTime();
    const double days = double(epoch.msecsTo(now)) / 86400000.0;
    QString digits = QString::number(days, 'f', 10);
    digits.remove(u'.');
    // With 45000.1234567891 days the digits are 450001234567891; cut 8 leaves 4567891 and cut 7
    // leaves 34567891. Leading zeros vanish in the conversion to a number. With cut 8 the
    // remaining digits repeat every thousandth of a day, about 86 seconds, so the search for a
    // free name below is needed even for copies made at different times.
    qint64 number = digits.mid(cut).toLongLong();
    for (;; ++number) {
        const QString name = QString::number(number) + ext;
        if (!QFileInfo::exists(folder + name))
            return name;
    }
}

// ---------------------------------------------------------------- object

TQvImageObject::TQvImageObject(TBezierShapes *shapes)
    : TQvObject(shapes), Outline(std::make_unique<TQvGraphObject>(shapes))
{
}

TQvImageObject::~TQvImageObject() = default;

// Tells whether a picture object exists, not whether it could be read: after a failed raster load
// LoadImage keeps an empty raster, and this still answers true.
bool TQvImageObject::HasPicture() const
{
    return Info.Raster || Info.Metafile;
}

bool TQvImageObject::Is32BitPicture() const
{
    return Info.Raster && Info.Raster->BitsPerPixel() == 32;
}

// Drops only this object's references. A snapshot that shares the decoded picture keeps it alive
// through its own pointer.
void TQvImageObject::FreeImage()
{
    Info.Raster.reset();
    Info.Metafile.reset();
    Info.PictureWidth = Info.PictureHeight = 0;
}

void TQvImageObject::SharePictureOf(const TQvImageObject &source)
{
    // Equal names are the condition for sharing; otherwise this object would show a picture that
    // does not belong to its file. Assign copies the name but not the decoded picture, so this can
    // follow an Assign made without reload.
    if (Info.PictureFile != source.Info.PictureFile)
        return;
    Info.Raster = source.Info.Raster;
    Info.Metafile = source.Info.Metafile;
    Info.PictureWidth = source.Info.PictureWidth;
    Info.PictureHeight = source.Info.PictureHeight;
}

void TQvImageObject::SetPictureFile(const QString &name, bool reload)
{
    // Without reload, the picture decoded from the previous file and its size stay in place until
    // LoadImage or FreeImage is called.
    Info.PictureFile = name;
    if (reload)
        LoadImage();
}

void TQvImageObject::ClearDatabaseField()
{
    // PictureFile is left alone, so the region keeps its present picture as a constant one, and
    // the next save writes the name without a field prefix.
    Info.FieldName.clear();
    Info.FromDatabase = 0;
}

void TQvImageObject::LoadImage()
{
    // Freeing first means that a missing file ends with no picture and size 0 rather than with the
    // previous one.
    FreeImage();
    const QString path = Info.PictureFile;
    if (!FileExists(path))
        return;
    const QString ext = ExtractFileExt(path).toLower();
    // The extension alone decides which reader is tried first. A metafile that holds raster
    // records is passed on to the raster branch below, so one file never leaves both a Raster and
    // a Metafile.
    bool raster = ext != QLatin1String(".wmf") && ext != QLatin1String(".emf");
    if (!raster) {
        auto metafile = std::make_unique<TQvMetafile>();
        // A metafile that fails to load leaves both pointers null, unlike an unreadable raster,
        // which leaves an empty bitmap.
        if (metafile->LoadFromFile(path)) {
            if (HasRasterRecords(*metafile)) {
                raster = true;
            } else {
                Info.PictureWidth = metafile->Width();
                Info.PictureHeight = metafile->Height();
                Info.Metafile = std::move(metafile);
            }
        }
    }
    if (raster) {
        // A picture that cannot be read stays an empty raster: the region then shows nothing.
        Info.Raster = std::make_unique<TBitmapSmart>();
        try {
            Info.Raster->LoadFile(path, false);
        } catch (const std::exception &) {
            // The exception stops here, so one bad picture does not abort the load of the whole
            // design; whatever was partly decoded is dropped before the size is read.
            Info.Raster->FreeBitmap();
        }
        Info.PictureWidth = Info.Raster->GetWidth();
        Info.PictureHeight = Info.Raster->GetHeight();
    }
}

// ---------------------------------------------------------------- record

QString TQvImageObject::StoredPictureName(const QString &designFilePath, int saveMode) const
{
    const QString fileName = ExtractFileName(Info.PictureFile);
    // This mode stores the full path instead of a bare name, and an empty name when the file is
    // gone.
    if (saveMode == smTemplateVariants)
        return FileExists(Info.PictureFile) ? Info.PictureFile : QString();
    if (saveMode != smEditor)
        return fileName;
    const QString prefix = DesignBaseName(designFilePath) + u'_';
    // Saving "poster.shp" with "cat.jpg" stores "poster_cat.jpg"; saving again finds the prefix
    // and does not add a second one. A prefix of 50 characters with a name of 15 reaches the limit
    // of 65 and is still joined, while a name of 16 is stored without prefix.
    if (Info.PictureFile.size() > 3 && !fileName.startsWith(prefix) &&
        prefix.size() + fileName.size() <= MaxPrefixedNameLength)
        return prefix + fileName;
    return fileName;
}

void TQvImageObject::SaveToFile(QIODevice &file, const QString &designFilePath, int saveMode, int regionIndex)
{
    QDir().mkpath(ImageFolderOf(designFilePath));   // a failure shows when the picture is copied

    // The order and width of the writes below are the file format that LoadFromFile reads back; a
    // change here needs the same change there.
    TObjectWriter out(file);
    out.Int16(Info.Kept);
    out.Int32(ObjectTagShadow);
    out.Int32(GradientBlockLength);
    out.Byte(GradientOn);
    // Padding that puts the angle at offset 4 and the end colour at offset 8 of the 12-byte block,
    // where the reader looks for them.
    out.Bytes("\0\0\0", 3);
    out.Int32(GradientAngle);
    out.UInt32(GradientEndColour);
    out.Int32(ObjectTagOutline);
    out.Int32(Info.PanX);
    out.Int32(Info.PanY);
    out.Int32(ObjectTagTextOutMode);
    out.Byte(ShowOutline);
    Outline->SaveToFile(file, designFilePath, saveMode, regionIndex);
    // The background colour has no tag of its own: the reader recognises it as the first value
    // that is not one of the three tags.
    out.UInt32(Colour);
    out.Byte(Info.StretchMode);
    out.Byte(Info.FromDatabase);
    const QString name = StoredPictureName(designFilePath, saveMode);
    // A database picture is stored as, for example, "photo/:/poster_cat.jpg". Template variants
    // get the path alone even when the from-database byte is set; the reader then finds no
    // separator and leaves the field name empty.
    const bool prefixed = saveMode != smTemplateVariants && Info.FromDatabase;
    out.CountedString(prefixed ? Info.FieldName + FieldSeparator + name : name);

    // The copy uses the very name just written, so the record and the "Image" folder agree. It
    // comes after the record, so a failed copy throws when the record is already in the stream.
    if (saveMode == smEditor)
        CopyIntoImageFolder(designFilePath, name);
}

void TQvImageObject::CopyIntoImageFolder(const QString &designFilePath, const QString &storedName) const
{
    // A picture file that is gone has nothing to copy (the region already shows no picture);
    // a picture that exists and cannot be copied fails the save, so that the design is not
    // reported saved without its picture.
    if (!FileExists(Info.PictureFile) || !IsPlainFileName(storedName))
        return;
    const QString target = ImageFolderOf(designFilePath) + storedName;
    // When the picture in use already is the file in the "Image" folder, nothing is copied, as
    // source and target would be the same file. A target that does not exist yet has an empty
    // canonical path and so never matches.
    if (QFileInfo(Info.PictureFile).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return;
    QString error;
    if (!CopyPictureFile(Info.PictureFile, target, &error))
        throw EPictureCopyError("cannot copy the picture: " + error.toStdString());
}

void TQvImageObject::LoadFromFile(QIODevice &file, const QString &designFilePath, int loadMode, int regionIndex)
{
    TObjectReader in(file);
    Info.Kept = in.Int16();
    bool gradientRead = false, panRead = false;
    // This value is either the tag of an optional block or already the background colour. Each
    // block ends by reading the next such value, so the blocks may come in any order, and a record
    // without them is read correctly too.
    int32_t value = in.Int32();
    while (value == ObjectTagShadow || value == ObjectTagOutline || value == ObjectTagTextOutMode) {
        if (value == ObjectTagShadow) {
            // The block is read as long as the file says; only its first 12 bytes have a meaning.
            const int32_t length = in.Int32();
            // The length comes from the file, so it is checked against the data that is left
            // before a buffer of that size is allocated.
            in.RequireRoom(length, 1, "gradient block length");
            QByteArray block(length, Qt::Uninitialized);
            in.Bytes(block.data(), length);
            // A block shorter than 12 bytes is filled up with zeros so that the fixed offsets
            // below can be read: with a length of 8 the end colour becomes 0. Bytes beyond the
            // twelfth are read but ignored.
            block.resize(std::max<qsizetype>(length, GradientBlockLength), '\0');
            GradientOn = uint8_t(block[0]);
            GradientAngle = qFromLittleEndian<int32_t>(block.constData() + 4);
            GradientEndColour = qFromLittleEndian<uint32_t>(block.constData() + 8);
            gradientRead = true;
        } else if (value == ObjectTagOutline) {
            Info.PanX = in.Int32();
            Info.PanY = in.Int32();
            panRead = true;
        } else {
            ShowOutline = in.Byte();
            Outline->LoadFromFile(file, designFilePath, loadMode, regionIndex);
        }
        value = in.Int32();
    }
    if (!gradientRead) {
        GradientOn = 0;
        GradientEndColour = WhiteEndColour;
    }
    // The object may hold values from before the load, so a record without a pan block must reset
    // them.
    if (!panRead)
        Info.PanX = Info.PanY = 0;
    Colour = static_cast<TColorRef>(value);
    Info.StretchMode = in.Byte();
    Info.FromDatabase = in.Byte();
    QString name = in.CountedString();
    Info.FieldName.clear();
    if (Info.FromDatabase) {
        // "photo/:/cat.jpg" splits at position 5 into the field "photo" and, from position 8, the
        // name "cat.jpg". Without a separator the whole text is the picture name.
        const qsizetype at = name.indexOf(FieldSeparator);
        if (at >= 0) {
            Info.FieldName = name.left(at);
            name = name.mid(at + FieldSeparator.size());
        }
    }
    // This needs FromDatabase to be read already, as database pictures follow stricter naming
    // rules. It only settles PictureFile; LoadImage then reads that file.
    ResolvePictureFile(name, designFilePath, loadMode, regionIndex);
    LoadImage();
}

void TQvImageObject::ResolvePictureFile(const QString &storedName, const QString &designFilePath, int loadMode,
                                        int regionIndex)
{
    FreeImage();
    const QString name = PathFromIni(storedName);
    // A picture from the database names a file of the design's picture folder and nothing
    // else; a name that could reach elsewhere leaves the region without picture.
    if (Info.FromDatabase && !storedName.isEmpty() && !IsPlainFileName(name)) {
        Info.PictureFile.clear();
        return;
    }
    if (!storedName.isEmpty() && name.isEmpty()) {   // a drive letter: nothing here answers to it
        Info.PictureFile.clear();
        return;
    }
    const bool hasFolder = name.contains(u'/');
    // Bare names belong to the design's "Image" folder. Names with a folder, and those of three
    // characters or fewer, are treated as paths further down.
    if (name.size() > 3 && !hasFolder) {
        const QString source = ImageFolderOf(designFilePath) + name;
        // The check comes before WorkCopy, so a refused file is not copied into the work folder. A
        // missing file passes and merely ends as a region without picture.
        if (FileExists(source) && !AllowedByConfinement(source)) {
            Info.PictureFile.clear();
            return;
        }
        if (loadMode == lmOpen || loadMode == lmInsertFrame) {
            QString copyName = name;
            const QString prefix = DesignBaseName(designFilePath) + u'_';
            // For a database picture the design prefix added on saving is taken off again:
            // "poster_cat.jpg" in "poster.shp" becomes "cat.jpg" in the work folder. Constant
            // pictures keep the prefixed name.
            if (Info.FromDatabase && name.contains(prefix) && name.size() > prefix.size())
                copyName = name.mid(prefix.size());
            Info.PictureFile = WorkCopy(source, copyName);
        } else if (loadMode == lmPageNames) {
            // This mode points at the design's own file and makes no work copy.
            Info.PictureFile = source;
        } else {
            Info.PictureFile = name;
        }
        return;
    }

    QString path = name;
    // A path given in full is held to the same confinement, before it is searched for or copied.
    if (!path.isEmpty() && !AllowedByConfinement(path)) {
        Info.PictureFile.clear();
        return;
    }
    if (hasFolder && !FileExists(path)) {
        // A path from another installation is looked up again from its "readyforms" part on:
        // "/old/ReadyForms/a.jpg" becomes "ReadyForms/a.jpg" under the alternative root, then
        // under the program folder. The first file found wins; if neither has it, the path stays
        // as stored.
        const qsizetype at = path.indexOf(QStringLiteral("readyforms"), 0, Qt::CaseInsensitive);
        if (at >= 0) {
            const QString tail = path.mid(at);
            const TTessaroParam &param = TessaroGlobals().Param;
            for (const QString &root : {param.AlternativeRoot, param.ProgramFolder}) {
                const QString found = FindFileCaseInsensitive(IncludeTrailingSlash(root) + tail);
                if (!found.isEmpty() && QFileInfo(found).isFile()) {
                    path = found;
                    break;
                }
            }
        }
    }
    // The region index goes in front of the name, so that region 4 gets "4_cat.jpg" and two
    // regions using files of the same name from different folders do not overwrite each other's
    // copy.
    if (FileExists(path))
        path = WorkCopy(path, QString::number(regionIndex) + u'_' + ExtractFileName(path));
    Info.PictureFile = path;
}

// ---------------------------------------------------------------- copies and dialog

void TQvImageObject::Assign(const TQvObject &source, bool reloadPicture)
{
    TQvObject::Assign(source, reloadPicture);
    const auto *image = dynamic_cast<const TQvImageObject *>(&source);
    if (!image)
        return;
    // Must come before the sizes are copied, because it sets them to 0. Without reload the object
    // then has the source's name and size but no decoded picture.
    FreeImage();
    Info.Kept = image->Info.Kept;
    Info.PictureFile = image->Info.PictureFile;
    Info.StretchMode = image->Info.StretchMode;
    Info.FromDatabase = image->Info.FromDatabase;
    Info.FieldName = image->Info.FieldName;
    Info.PictureWidth = image->Info.PictureWidth;
    Info.PictureHeight = image->Info.PictureHeight;
    Info.PanX = image->Info.PanX;
    Info.PanY = image->Info.PanY;
    ContentVisible = image->ContentVisible;
    ShowOutline = image->ShowOutline;
    // Each object owns its outline, so the values are copied into the existing one instead of the
    // pointer being shared.
    Outline->Assign(*image->Outline);
    if (reloadPicture && FileExists(Info.PictureFile))
        LoadImage();
}

void TQvImageObject::ToPropertiesDialog(TAttribFormState &dialog, int typeOffset, bool &fromDatabase)
{
    dialog.MemoText.clear();
    dialog.MemoFont = TDialogFont();
    dialog.CheckStretch = Info.StretchMode;
    dialog.LabelColorBack = Colour;
    if (Info.FromDatabase)
        TAttribFormState::SelectComboItem(Info.FieldName, dialog.ComboBoxImageDB);
    else
        dialog.ImageFileedit = Info.PictureFile;
    bool unused = false;
    // The outline fills in its line fields but also selects its own type in the dialog and clears
    // the flag it is given. It therefore gets a throwaway flag, and the picture's own SelectType
    // has to come after this call.
    Outline->ToPropertiesDialog(dialog, typeOffset, unused);
    dialog.CheckGradient = GradientOn != 0;
    dialog.LabelEndColor = GradientEndColour;
    dialog.SpinEditGradient.SetValue(GradientAngle);
    dialog.SelectType(Info.FromDatabase ? otDatabaseImage : otConstantImage);
    dialog.CheckBoxShowOutline = ShowOutline != 0;
    fromDatabase = Info.FromDatabase != 0;
}

bool TQvImageObject::IsCalendarRegion(int regionIndex) const
{
    const uint8_t kind = GetObjectKind(regionIndex, false);
    return HasRegion(regionIndex) && (kind == okCalendar || kind == okCalendar2);
}

void TQvImageObject::FromPropertiesDialog(TAttribFormState &dialog, bool fromDatabase)
{
    Colour = dialog.LabelColorBack;
    Info.StretchMode = static_cast<uint8_t>(dialog.CheckStretch);
    if (fromDatabase) {
        const TChoiceState &combo = dialog.ComboBoxImageDB;
        const int index = combo.ItemIndex;
        // With nothing selected the index is -1, and both the field name and the picture value
        // become empty.
        Info.FieldName = index >= 0 && index < combo.Items.size() ? combo.Items[index] : QString();
        // PictureValues is read with the same index as the combo box entries, but its length is
        // checked separately because it is a list of its own.
        const QString value = index >= 0 && index < dialog.PictureValues.size() ? dialog.PictureValues[index] : QString();
        Info.PictureFile = TPrintDB::ImagePathOf(value);
    } else {
        Info.FieldName.clear();
        Info.PictureFile = dialog.ImageFileedit;
    }
    GradientOn = dialog.CheckGradient ? 1 : 0;
    GradientEndColour = dialog.LabelEndColor;
    GradientAngle = dialog.SpinEditGradient.Value();

    const int region = Shapes ? Shapes->CurrentShape : -1;
    const QString editFolder = WorkFolder().isEmpty() ? QString() : WorkFolder() + QStringLiteral("edit/");
    // The chosen file is copied so that later changes work on a private file. One that already
    // lies in the edit folder is not copied again, and without a work folder no copy is made.
    if (FileExists(Info.PictureFile) && !editFolder.isEmpty() && !Info.PictureFile.contains(editFolder)) {
        QDir().mkpath(editFolder);
        const QString copy = editFolder + MakeTimeName(editFolder, ExtractFileExt(Info.PictureFile), 8);
        // When the copy cannot be made the chosen file itself is shown, rather than a copy
        // that does not exist.
        if (CopyPictureFile(Info.PictureFile, copy))
            Info.PictureFile = copy;
        LoadImage();
    } else if (IsCalendarRegion(region)) {
        // A calendar region is loaded again whether or not its file exists; the call is virtual,
        // so a derived object can do its own loading here.
        LoadImage();
    } else if (!FileExists(Info.PictureFile)) {
        FreeImage();
    }

    ShowOutline = dialog.CheckBoxShowOutline ? 1 : 0;
    // The outset list can be shorter than the list of regions, so its size is checked as well.
    if (HasRegion(region) && region < int(Shapes->Outsets.size()))
        Shapes->Outsets[size_t(region)] = 0;
    Info.FromDatabase = fromDatabase ? 1 : 0;
    Outline->FromPropertiesDialog(dialog, fromDatabase);
    // A pan offset is kept only for a picture at natural size; the fitted and stretched modes
    // start from 0.
    if (Info.StretchMode != stNatural)
        Info.PanX = Info.PanY = 0;
}

void TQvImageObject::PrepareEditCopy(int32_t &colour, TGradientBlock &gradient, QString &fileName, bool force)
{
    colour = static_cast<int32_t>(Colour);
    gradient = {GradientOn, GradientAngle, GradientEndColour};
    // The caller gets the old file name, taken before PictureFile may change below. The new name
    // is only chosen here and no file is created under it.
    fileName = Info.PictureFile;
    const bool exists = FileExists(Info.PictureFile);
    if (!exists || force) {
        const QString editFolder = WorkFolder() + QStringLiteral("edit/");
        QDir().mkpath(editFolder);
        const QString ext = exists ? ExtractFileExt(Info.PictureFile) : QStringLiteral(".jpg");
        // With no file to start from, the new picture gets a ".jpg" name and is set to be fitted
        // to the region.
        if (!exists)
            Info.StretchMode = stProportional;
        Info.PictureFile = editFolder + MakeTimeName(editFolder, ext, 7);
    }
    // For a 32-bit picture -1 replaces the background colour read above. The test looks at the
    // picture still decoded from the old file.
    if (Is32BitPicture())
        colour = -1;
}

void TQvImageObject::MarkOutlinePass(int regionIndex, bool before)
{
    if (!ShowOutline || !HasRegion(regionIndex))
        return;
    const uint8_t kind = GetObjectKind(regionIndex, false);
    // The region temporarily takes a line kind and is turned back by the call with before false;
    // kind 2 variants map to each other, so the side is kept. ShowOutline must not change between
    // the two calls, or the region would stay a line.
    if (before)
        SetObjectType(kind == okImage2 ? okLine2 : okLine, regionIndex);
    else
        SetObjectType(kind == okLine2 ? okImage2 : okImage, regionIndex);
}

void TQvImageObject::StoreLineWidth(int regionIndex)
{
    // The picture has no line width of its own; the region's entry takes the outline's.
    Outline->StoreLineWidth(regionIndex);
}
