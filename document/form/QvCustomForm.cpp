/*
 * Keeps a design document as a list of frames and moves it between memory and the design file.
 * Reading and writing follow the same sequence: header, one list string per frame, design
 * information, then the frame sections. ReadDesign stores the load mode first, because the reading
 * steps decide by it what they keep, and the frames read are then scaled, placed and brought up
 * from older versions. A placement sheet, when given, supplies or receives the list strings.
 * Saving protects the old pictures until the new design is committed. Much passes through the
 * program-wide globals, among them the design file object, the insert scale and the frame size
 * used for previews.
 */
#include "document/form/QvCustomForm.h"

#include "document/objects/QvImageObject.h"
#include "document/records/ObjectRecord.h"
#include "foundation/DesignUnits.h"
#include "foundation/pictures/ImageRoutines.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/gdi/Dc.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/Format.h"
#include "platform/rt/Numbers.h"
#include "platform/rt/Paths.h"
#include "platform/rt/SafeFileWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <unistd.h>

namespace {

TTessaroGlobals &G() { return TessaroGlobals(); }

// Both separators are looked for from the left when read back, so the part before the first one is
// the paper name or the category and everything after it belongs to the second field.
const QString PartSeparator = QStringLiteral("!!");
const QString InfoSeparator = QStringLiteral("#!#");

// Cuts the last four characters whatever they are, so it relies on a dot and a three-letter
// extension: "card.shp" gives "card". A name of four characters or fewer gives an empty string.
QString DesignBaseName(const QString &path)
{
    const QString name = ExtractFileName(path);
    return name.left(std::max<qsizetype>(0, name.size() - 4));
}

QString PictureFolderOf(const QString &path) { return ExtractFilePath(path) + QStringLiteral("Image/"); }

// The pictures a save in the editor keeps under the design's name: "<name>_<anything>.<ext>".
// The name is compared as it stands, so a design name holding '*' or '?' widens nothing.
QStringList OwnPictures(const QString &path)
{
    // For "card.shp" the prefix is "card_": "card_1.jpg" counts, while "card_1" does not, because
    // a dot must follow the prefix. The search starts behind the prefix, so a dot inside the
    // design name is not taken for the extension.
    const QString prefix = DesignBaseName(path) + u'_';
    QStringList own;
    for (const QString &name : ListFolder(PictureFolderOf(path), QStringLiteral("*")))
        if (name.startsWith(prefix, Qt::CaseInsensitive) && name.indexOf(u'.', prefix.size()) >= 0)
            own.append(name);
    return own;
}

// The pictures of the design as they were before a save: a save copies the new pictures over
// names the old design uses, before the design itself is complete. Each old picture is kept
// under a hidden second name (a hard link, else a copy) until the save has succeeded, and put
// back when it fails.
class TKeptPictures {
public:
    // Needs to run before the first new picture is written. One failure does not end the loop, it
    // only clears FComplete, and the destructor still removes the second names already made.
    TKeptPictures(const QString &folder, const QStringList &names) : FFolder(folder)
    {
        for (const QString &name : names) {
            const QString original = folder + name, kept = folder + u'.' + name + QStringLiteral(".kept~");
            // A second name left by an interrupted save would make both the link and the copy
            // fail, since neither replaces an existing file.
            QFile::remove(kept);
            // A link takes no room for the picture data, and the copy serves file systems without
            // hard links. The link holds the old bytes only as long as a new picture replaces the
            // name instead of writing into the same file.
            if (::link(QFile::encodeName(original).constData(), QFile::encodeName(kept).constData()) == 0 ||
                QFile::copy(original, kept))
                FKept.append(name);
            else
                FComplete = false;
        }
    }
    // Ends the protection on every way out of a save that has not called PutBack, a successful one
    // included. After PutBack the list is empty and nothing is removed here.
    ~TKeptPictures()
    {
        for (const QString &name : FKept)
            QFile::remove(KeptName(name));
    }
    TKeptPictures(const TKeptPictures &) = delete;
    TKeptPictures &operator=(const TKeptPictures &) = delete;

    // False as soon as one picture has no second name. SaveToFile then gives up before the writer
    // is opened, as a failed save could not be undone completely.
    bool Complete() const { return FComplete; }
    // The save failed: every old picture returns under its own name.
    void PutBack()
    {
        for (const QString &name : FKept)
            ::rename(QFile::encodeName(KeptName(name)).constData(), QFile::encodeName(FFolder + name).constData());
        FKept.clear();
    }

private:
    // Has to build exactly the name the constructor used, because the destructor and PutBack find
    // the kept files through it alone.
    QString KeptName(const QString &name) const { return FFolder + u'.' + name + QStringLiteral(".kept~"); }
    QString FFolder;
    // Only the names whose link or copy succeeded, without the folder.
    QStringList FKept;
    bool FComplete = true;
};

// Accepts blanks around the number but not an empty text, which throws like any other non-number;
// the reader of the frames turns that into a failed load.
int ParseInteger(const QString &text, const char *what)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw EDesignFileError(std::string("placement string: the ") + what + " is not a number");
    return value;
}

// The text between the end of one marker and the start of the next ("" when either is missing
// or they are out of order).
QString Between(const QString &text, qsizetype from, qsizetype fromLength, qsizetype to)
{
    // In "xleft   12.50yTop" the first marker is at 0 with length 5 and the second at 13, so the
    // eight characters "   12.50" are returned. Markers that touch each other give an empty text
    // as well.
    if (from < 0 || to < 0 || to < from + fromLength)
        return QString();
    return text.mid(from + fromLength, to - from - fromLength);
}

// PlacementString pads its lengths with blanks to eight characters, hence the trimming. Lengths go
// through the tolerant conversion, unlike the angle and cell, where ParseInteger throws.
int MmTextToPixels(const QString &text)
{
    return MmToDesignPixelsSingle(TolerantStrToFloat(text.trimmed()));
}

}   // namespace

// ---------------------------------------------------------------- life

TQvCustomForm::TQvCustomForm(bool setDefaults, TFrameMaker maker) : FMaker(std::move(maker))
{
    // Index of the one frame added at the end of this constructor.
    CurrentFrame = 0;
    Zoom = 1.0;
    ContourPenColour = G().Param.SheetColor;
    HasContourPen = true;
    if (setDefaults) {
        ContourLineColour = 0x000000;
        // Colours hold red in the lowest byte, then green, then blue: 153, 0, 170 becomes
        // 0xAA0099.
        TextRegionColour = 153 | (0 << 8) | (170 << 16);
        ImageRegionColour = 170 | (136 << 8) | (0 << 16);
        SetEditorPens(ContourLineColour, TextRegionColour, ImageRegionColour);
        ShowContour = true;
    }
    Frames.push_back(NewFrame());
}

// Makes no first frame, so CurrentFrame is -1. PeekDesignFile uses it to read the leading blocks
// of a file without building any frame.
TQvCustomForm::TQvCustomForm(TEmpty, TFrameMaker maker) : FMaker(std::move(maker)) { CurrentFrame = -1; }

// During destruction this class's own ClearFrames runs, even for a derived form, whose part is
// already gone by then.
TQvCustomForm::~TQvCustomForm() { ClearFrames(); }

// Frames made at construction, while reading and after a failure come from here, so the maker
// decides their type throughout. It must not return null, as the readers use the result at once.
std::unique_ptr<TQvCustomFrame> TQvCustomForm::NewFrame() const
{
    return FMaker ? FMaker() : std::make_unique<TQvCustomFrame>();
}

// Gives null for an index out of range, including the -1 that CurrentFrame holds in an empty
// document. The per-frame operations below rely on this to ignore such an index. The form keeps
// ownership.
TQvCustomFrame *TQvCustomForm::Frame(int index) const
{
    return index >= 0 && index < FrameCount() ? Frames[size_t(index)].get() : nullptr;
}

// ---------------------------------------------------------------- virtual operations

void TQvCustomForm::ClearFrames()
{
    // In the order the frames were read, as each frame frees its regions.
    for (auto &frame : Frames)
        frame.reset();
    Frames.clear();
    // Callers that go on using the document must set this again, as ReadDesign does on success and
    // KeepConsistentAfterFailure does otherwise.
    CurrentFrame = -1;
}

void TQvCustomForm::SaveFrameSections(QIODevice &file, const QString &path, int saveMode)
{
    // The sections carry the order of the frame list: ReadFrames pairs the n-th list string with
    // the n-th section.
    for (const auto &frame : Frames)
        frame->SaveFrameSection(file, path, saveMode);
}

QString TQvCustomForm::GetFrameName(int index) const
{
    const TQvCustomFrame *frame = Frame(index);
    return frame ? frame->Caption : QString();
}

void TQvCustomForm::CollectImageFiles(QStringList &list) const
{
    for (const auto &frame : Frames)
        frame->CollectImageFiles(list);
}

// Without a sheet the list receives the frame captions instead of placement strings.
void TQvCustomForm::WriteFrameList(QIODevice &file) { WritePlacementList(file, nullptr); }

void TQvCustomForm::SetFrameScale(int pageWidthPx, int pageHeightPx, int index, float zoom)
{
    if (TQvCustomFrame *frame = Frame(index))
        ApplyFrameScale(*frame, pageWidthPx, pageHeightPx, zoom);
}

void TQvCustomForm::SetFrameOrigin(int x, int y, int index)
{
    if (TQvCustomFrame *frame = Frame(index))
        ApplyFrameOrigin(*frame, x, y);
}

void TQvCustomForm::SetFrameOffset(int x, int y, int index)
{
    if (TQvCustomFrame *frame = Frame(index))
        ApplyFrameOffset(*frame, x, y);
}

bool TQvCustomForm::DrawFrameOutline(TDc &dc, TRenderContext &context, int index)
{
    TQvCustomFrame *frame = Frame(index);
    return frame ? DrawFrameOutlineOf(dc, context, *frame) : false;
}

bool TQvCustomForm::LoadFromFile(const QString &path, int loadMode) { return LoadDocument(nullptr, path, loadMode); }

// Opens the path through the program's shared file object and hands it to ReadDesign. The file is
// closed again whether or not reading succeeds.
bool TQvCustomForm::LoadDocument(TPlacementSheet *sheet, const QString &path, int loadMode)
{
    QFile &file = G().DesignFile;
    // The shared object may still be open on another design, and QFile must be closed before it
    // gets a new name.
    file.close();
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        LoadMode = uint8_t(loadMode);
        // Inserting a frame and counting frames leave the current document alone. The other modes
        // replace it, so a file that cannot be opened leaves one new frame in place of the old
        // ones.
        if (loadMode != lmInsertFrame && loadMode != lmCountOnly) {
            ClearFrames();
            KeepConsistentAfterFailure(true);
        }
        Version = -1.0;
        return false;
    }
    const bool ok = ReadDesign(file, sheet, path, loadMode);
    file.close();
    return ok;
}

void TQvCustomForm::ApplyFramePlacement(TPlacementSheet *sheet, int index, const QString &text, int)
{
    TQvCustomFrame *frame = Frame(index);
    if (!frame)
        return;
    if (sheet) {
        // The count before the call is the index of the placement that ApplyPlacement then adds.
        // Nothing is rendered on this way, so the frame's size goes to the global parameters.
        ApplyPlacement(*sheet, *frame, false, text, sheet->PlacementCount());
    } else {
        // The result is dropped, but the parsing still matters: a damaged placement string throws,
        // and ReadFrames then removes the frame also when there is no sheet.
        TParsedPlacement placement;
        ParsePlacement(*frame, text, placement);
    }
}

void TQvCustomForm::DrawFrame(TDc &dc, TRenderContext &context, bool skipObjects, int objectOption, int index)
{
    if (TQvCustomFrame *frame = Frame(index))
        frame->Draw(dc, context, skipObjects, -1, objectOption, 1);
}

void TQvCustomForm::DrawAllFrames(TDc &dc, TRenderContext &context, bool skipObjects, int objectOption)
{
    for (int i = 0; i < FrameCount(); ++i)
        DrawFrame(dc, context, skipObjects, objectOption, i);
}

void TQvCustomForm::MigrateFrame(TQvCustomFrame &frame, double version)
{
    // The point conversion takes its factor from the global scale, so 0.64 is put there only for
    // frames of version 1.0. The former scale must be back before UpgradeShapes runs and before
    // anything else is drawn or measured.
    const float scale = G().DesignScale;
    if (version == 1.0) {
        G().DesignScale = 0.64f;
        frame.ScaleOldDesignPoints();
        frame.Shapes->SavedPoints.clear();   // the conversion stays: nothing is restored
    }
    G().DesignScale = scale;
    frame.UpgradeShapes(version);
}

// Names the pictures the saved design refers to, so that SaveToFile can tell which old ones are
// obsolete. Outside an editor save the list is empty, and every old picture then counts as no
// longer named.
QStringList TQvCustomForm::SavedPictureNames(const QString &path, int saveMode) const
{
    QStringList names;
    if (saveMode != smEditor)
        return names;
    for (const auto &frame : Frames)
        for (const auto &object : frame->Objects)
            if (const auto *image = dynamic_cast<const TQvImageObject *>(object.get()))
                if (const QString name = image->StoredPictureName(path, saveMode); !name.isEmpty())
                    names.append(name);
    return names;
}

// ---------------------------------------------------------------- saving

void TQvCustomForm::WriteHeader(QIODevice &file)
{
    // The current format version is written whatever version was read, which fits because
    // MigrateFrame has converted the frames by then.
    TObjectWriter out(file);
    out.Int32(SignatureLength);
    out.Bytes(Signature, SignatureLength);
    out.Double(WrittenVersion);
    const QString paper = ExtraPaperName.trimmed();
    // The separator is left out together with an empty paper name. ReadHeader then finds none and
    // takes the whole field as the part number.
    out.CountedString(paper.isEmpty() ? PartNumber : paper + PartSeparator + PartNumber);
}

// Lengths are in millimetres with two decimals, padded to eight characters: 12.5 and 7 mm begin
// the string as "xleft   12.50yTop    7.00". Width and height are the turned size, which
// ApplyPlacement swaps back for a quarter turn. The marker names and their order must match
// ParsePlacement.
QString TQvCustomForm::PlacementString(const TSheetPlacement &p, bool withCell)
{
    auto mm = [](int px) { return double(DesignPixelsToMmSingle(px)); };
    const QString text = Format(QStringLiteral("xleft%*.2fyTop%*.2fwFrame%*.2fhFrame%*.2fangle%d"), 8, mm(p.Left), 8,
                                mm(p.Top), 8, mm(p.Width), 8, mm(p.Height), p.Angle);
    return withCell ? text + Format(QStringLiteral("cellNum%d"), p.Cell) : text;
}

void TQvCustomForm::WritePlacementList(QIODevice &file, TPlacementSheet *sheet)
{
    TObjectWriter out(file);
    const int n = FrameCount();
    out.Int32(n);
    // Either all strings are placements or all are captions. A sheet whose count differs from the
    // frames cannot be paired with them by index, so it is ignored.
    const bool placements = sheet && sheet->PlacementCount() == n;
    for (int i = 0; i < n; ++i)
        out.CountedString(placements ? PlacementString(sheet->Placement(i)) : GetFrameName(i));
}

void TQvCustomForm::WriteDesignInfo(QIODevice &file)
{
    TObjectWriter out(file);
    const QString category = Category.trimmed();
    out.CountedString(category.isEmpty() ? Remark : category + InfoSeparator + Remark);
    out.Int32(PageWidthMm);
    out.Int32(PageHeightMm);
    // Three values share one number: orientation 1, two sides and a shown contour give 1 + 2 + 10
    // = 13. ReadFrameList takes them apart by size, so the orientation has to stay 0 or 1.
    out.Int32(Orientation + (TwoSided ? 2 : 0) + (ShowContour ? 10 : 0));
}

void TQvCustomForm::WriteDesign(QIODevice &file, TPlacementSheet *sheet, const QString &path, int saveMode)
{
    // The order of these blocks is the file format; ReadDesign reads them in the same order and
    // nothing in the file marks where a block begins.
    WriteHeader(file);
    if (sheet)
        WritePlacementList(file, sheet);
    else
        WriteFrameList(file);
    WriteDesignInfo(file);
    SaveFrameSections(file, path, saveMode);
}

// The accompanying document of the design kinds that keep one: copied beside the design, but
// only from the design's own folder or the program's template folders (a remark read from a
// downloaded design can name any file).
void TQvCustomForm::CopyAccompanyingDocument(const QString &targetFolder, const QString &path)
{
    const QString kind = G().DesignInfo.PartitionId;
    if (kind != QStringLiteral("23") && kind != QStringLiteral("26"))
        return;
    const QString templates = G().TemplateFolder, alternative = G().AltTemplateFolder;
    const QString designs = G().DesignFolder, work = IncludeTrailingSlash(G().Param.WorkFolder);
    // QString finds an empty text in every string, so without the first test a folder that is not
    // configured would match any remark.
    auto contains = [](const QString &text, const QString &part) { return !part.isEmpty() && text.contains(part); };
    const bool named = contains(Remark, templates) || contains(Remark, alternative) || contains(Remark, designs) ||
                       contains(Remark, work) || contains(targetFolder, templates);
    if (!named || Remark.trimmed().isEmpty() || !(contains(targetFolder, designs) || contains(targetFolder, templates)))
        return;
    const QString source = PathFromIni(Remark.trimmed());
    // Finding a folder name somewhere in the remark is not enough: the file must exist and really
    // lie below the target folder or one of the template folders.
    if (!QFileInfo(source).isFile() ||
        !(LiesBelow(source, targetFolder) || LiesBelow(source, templates) || LiesBelow(source, alternative)))
        return;
    // The copy takes the design's name and keeps its own extension: "letter.rtf" beside "card.shp"
    // becomes "card.rtf".
    const QString copy = targetFolder + DesignBaseName(path) + ExtractFileExt(source);
    // A document already standing at the target is not copied onto itself. A target that does not
    // exist yet has an empty canonical path and therefore differs. If the copy fails, the remark
    // keeps its old path.
    if (QFileInfo(source).canonicalFilePath() != QFileInfo(copy).canonicalFilePath() &&
        !TSafeFileWriter::CopyWhole(source, copy))
        return;
    // SaveToFile calls this before WriteDesign, so the new path is what the saved design holds.
    if (contains(targetFolder, designs))
        Remark = copy;
}

bool TQvCustomForm::SaveToFile(TPlacementSheet *sheet, const QString &path, int saveMode, QString *error)
{
    // The error text is optional: a null pointer just drops it.
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QString targetFolder = IncludeTrailingSlash(QFileInfo(path).absolutePath());
    if (!QDir().mkpath(targetFolder))
        return fail(QStringLiteral("cannot create the folder ") + targetFolder);
    CopyAccompanyingDocument(targetFolder, path);
    // Taken before anything is written, otherwise the new pictures would be in the list too.
    const QStringList oldPictures = OwnPictures(path);
    TKeptPictures kept(PictureFolderOf(path), oldPictures);
    if (!kept.Complete())
        return fail(QStringLiteral("cannot keep the design's old pictures in ") + PictureFolderOf(path));

    TSafeFileWriter writer(path);
    if (!writer.Open())
        return fail(writer.ErrorString());
    try {
        WriteDesign(writer, sheet, path, saveMode);
    } catch (const std::exception &e) {
        // Drops the unfinished design first and then restores the pictures, so that the design at
        // the path and its pictures belong together again.
        writer.Cancel();
        kept.PutBack();
        return fail(QString::fromUtf8(e.what()));
    }
    if (!writer.Commit()) {
        kept.PutBack();
        return fail(writer.ErrorString());
    }

    // The new design and its pictures are in place: only now do the pictures it no longer
    // names go.
    const QStringList named = SavedPictureNames(path, saveMode);
    // Names are compared without regard to case, as in OwnPictures. A picture still held by the
    // program stays even when the new design does not name it.
    for (const QString &name : oldPictures)
        if (!named.contains(name, Qt::CaseInsensitive) && !IsPictureFileHeld(PictureFolderOf(path) + name))
            QFile::remove(PictureFolderOf(path) + name);
    return true;
}

// ---------------------------------------------------------------- reading

bool TQvCustomForm::ReadHeader(QIODevice &file, bool checkOnly)
{
    // A short or damaged header counts as "not a design" and gives false instead of an exception.
    // ReadDesign then fails without showing a message.
    try {
        TObjectReader in(file);
        // Comparing the length before reading the signature guarantees that the bytes fit the
        // fixed buffer below.
        if (in.Int32() != SignatureLength)
            return false;
        char signature[SignatureLength];
        in.Bytes(signature, SignatureLength);
        const double v = in.Double();
        // Written as a negated range so that a version that is not a number is refused too; every
        // comparison with it is false.
        if (QByteArray(signature, SignatureLength) != QByteArray(Signature) || !(v >= 1.0 && v <= 1.4))
            return false;
        if (!checkOnly) {
            const QString field = in.CountedString();
            // The field has been read in any case, to move on to the next block, but an inserted
            // frame must not change the paper name and part number of the receiving document.
            if (LoadMode == lmInsertFrame) {
                G().InsertScale = v == 1.0 ? 0.64f : 1.0f;
            } else {
                // "A4!!17" gives the paper "A4" and the part number "17"; "17" alone gives an
                // empty paper name.
                const qsizetype at = field.indexOf(PartSeparator);
                ExtraPaperName = at >= 0 ? field.left(at) : QString();
                PartNumber = at >= 0 ? field.mid(at + PartSeparator.size()) : field;
            }
        }
        Version = v;
        return true;
    } catch (const EObjectRecordError &) {
        return false;
    }
}

void TQvCustomForm::ReadListStrings(QIODevice &file, QStringList &list)
{
    TObjectReader in(file);
    const int32_t n = in.Int32();
    // The strings stay unread here, so the stream is not at the design information afterwards.
    // ReadDesign returns right after this step in that mode.
    if (LoadMode == lmCountOnly) {
        ListedFrameCount = n;
        return;
    }
    // Has to come before the reserve, which would otherwise request memory for whatever count a
    // damaged file holds.
    in.RequireRoom(n, 4, "frame count");
    list.reserve(list.size() + n);
    for (int32_t i = 0; i < n; ++i)
        list.append(in.CountedString());
}

// Zero is accepted because ReadFrameList replaces it with a default size.
static bool IsReadablePageSize(int32_t mm) { return mm >= 0 && mm <= TQvCustomForm::MaxPageSizeMm; }

void TQvCustomForm::ReadFrameList(QIODevice &file, QStringList &list, int mode)
{
    Q_UNUSED(list);
    // Reads the design information that follows the list strings. The mode argument and LoadMode
    // must agree, since both are consulted; ReadDesign and PeekDesignFile see to that.
    TObjectReader in(file);
    const QString info = in.CountedString();
    const qsizetype at = info.indexOf(InfoSeparator);
    const QString categoryPart = at >= 0 ? info.left(at) : QString();
    const QString remarkPart = at >= 0 ? info.mid(at + InfoSeparator.size()) : info;
    if (mode != lmInsertFrame)
        Category = categoryPart;
    const int32_t widthMm = in.Int32();
    const int32_t heightMm = in.Int32();
    // No paper is negative or ten metres long; such a size only comes from a damaged file, and
    // the frame arithmetic in design pixels would run past the integer range with it.
    if (!IsReadablePageSize(widthMm) || !IsReadablePageSize(heightMm))
        throw EDesignFileError("page size out of range");
    // Read in insert mode as well, though unused there, because the first frame section starts
    // right behind it.
    int32_t flags = in.Int32();
    if (LoadMode != lmInsertFrame) {
        Remark = remarkPart;
        // A missing size becomes A4, 210 by 297 mm.
        PageWidthMm = widthMm == 0 ? 210 : widthMm;
        PageHeightMm = heightMm == 0 ? 297 : heightMm;
        // Undoes the sum of WriteDesignInfo from the largest part down: 12 is above 9, so the
        // contour is shown and 2 remains; 2 is above 1, so there are two sides and orientation 0.
        ShowContour = flags > 9;
        if (ShowContour)
            flags -= 10;
        TwoSided = flags > 1;
        Orientation = TwoSided ? flags - 2 : flags;
    }
    G().InsertedPageWidth = LoadMode == lmInsertFrame ? MmToDesignPixels(widthMm) : 1;
    // The pixel size must be known before ReadFrames scales the frames with it. When inserting,
    // the page of the receiving document stays and the new frame is scaled to that one.
    if (LoadMode != lmInsertFrame && LoadMode != lmNamesOnly) {
        PageWidth = MmToDesignPixels(PageWidthMm);
        PageHeight = MmToDesignPixels(PageHeightMm);
    }
}

void TQvCustomForm::ParsePlacement(TQvCustomFrame &frame, const QString &text, TParsedPlacement &placement)
{
    // Upper case serves only to find the markers; the values are cut from the original text at the
    // same positions.
    const QString s = text.toUpper();
    const qsizetype xl = s.indexOf(QStringLiteral("XLEFT")), yt = s.indexOf(QStringLiteral("YTOP"));
    const qsizetype wf = s.indexOf(QStringLiteral("WFRAME")), hf = s.indexOf(QStringLiteral("HFRAME"));
    const qsizetype an = s.indexOf(QStringLiteral("ANGLE")), cn = s.indexOf(QStringLiteral("CELLNUM"));
    // A text without these markers, such as a plain caption, is no error: the frame's own bounds
    // are used, without turn or cell.
    if (xl < 0 || yt < 0 || wf < 0) {
        placement.Angle = 0;
        placement.Cell = -1;
        frame.GetFrameBounds(placement.Left, placement.Top, placement.Width, placement.Height);
        return;
    }
    // The numbers 5, 4, 6 and 6 are the lengths of the markers in front of each value.
    placement.Left = MmTextToPixels(Between(text, xl, 5, yt));
    placement.Top = MmTextToPixels(Between(text, yt, 4, wf));
    placement.Width = MmTextToPixels(Between(text, wf, 6, hf));
    placement.Height = MmTextToPixels(Between(text, hf, 6, an));
    if (an < 0)
        throw EDesignFileError("placement string: no angle");
    // "angle90cellNum3" gives angle 90 and cell 3. Without the cell marker the rest of the string
    // is the angle and the cell becomes -1, for none.
    if (cn >= 0) {
        placement.Angle = ParseInteger(Between(text, an, 5, cn), "angle");
        placement.Cell = ParseInteger(text.mid(cn + 7), "cell number");
    } else {
        placement.Angle = ParseInteger(text.mid(an + 5), "angle");
        placement.Cell = -1;
    }
}

void TQvCustomForm::ApplyPlacement(TPlacementSheet &sheet, TQvCustomFrame &frame, bool render, const QString &text,
                                   int index)
{
    // Parsing comes first, so a damaged string throws before the sheet has grown. The index must
    // be the sheet's count before the call.
    TParsedPlacement p;
    ParsePlacement(frame, text, p);
    sheet.AddPlacement();
    sheet.SetPlacementPosition(index, p.Left, p.Top, p.Angle);
    if (render) {
        // The string holds the turned size, while planning wants the unturned one: 100 by 200 at
        // 90 degrees is planned as 200 by 100. At 0 and 180 degrees the sides stay as they are.
        const bool turned = p.Angle == 90 || p.Angle == 270;
        // PlanPlacement returns nothing, so a refusal shows only as a change of this counter.
        const int refused = sheet.RefusedRenderings();
        sheet.PlanPlacement(index, turned ? p.Height : p.Width, turned ? p.Width : p.Height, 1.0, *this);
        if (sheet.RefusedRenderings() != refused)
            throw EDesignFileError("the placements' pictures need more memory than the sheet allows");
    } else {
        // WritePreviewJpegs takes its rendering size from these two globals, which hold the size
        // of the placement applied last.
        G().Param.FrameWidth = p.Width;
        G().Param.FrameHeight = p.Height;
    }
    sheet.SetPlacementCell(index, p.Cell);
}

void TQvCustomForm::KeepConsistentAfterFailure(bool framesDiscarded)
{
    // A document always holds as many frames as it counts, and at least one.
    if (framesDiscarded && Frames.empty())
        Frames.push_back(NewFrame());
    CurrentFrame = FrameCount() - 1;
}

bool TQvCustomForm::ReadDesign(QIODevice &file, TPlacementSheet *sheet, const QString &path, int loadMode)
{
    // Must be set before ReadHeader, since the header, list and frame steps all look at it.
    LoadMode = uint8_t(loadMode);
    const bool discard = loadMode != lmInsertFrame && loadMode != lmCountOnly;
    if (discard) {
        // The old frames go before the header is checked, so a file that proves to be no design
        // still empties the document.
        ClearFrames();
        if (loadMode == lmOpen && sheet)
            sheet->ClearPlacements();
    }
    if (!ReadHeader(file, false)) {
        Version = -1.0;
        KeepConsistentAfterFailure(discard);
        return false;
    }
    const double version = Version;
    QStringList list;
    bool ok = true;
    try {
        ReadListStrings(file, list);
        if (loadMode == lmCountOnly)
            return true;
        ReadFrameList(file, list, loadMode);
        ok = ReadFrames(file, sheet, path, list, version);
    } catch (const std::exception &) {
        ok = false;
    }
    // The choice of frame holds for one insertion and is reset even when reading the frame failed.
    if (loadMode == lmInsertFrame)
        FrameToInsert = 0;
    if (!ok) {
        // Values set for an insertion must not act on later work after a failure.
        G().InsertScale = 1.0f;
        G().InsertedPageWidth = 1;
        ShowMessage(MessageText(ReadErrorMessage));
        Version = -1.0;
        KeepConsistentAfterFailure(discard);
        return false;
    }
    CurrentFrame = FrameCount() - 1;
    // The file's own version has served its purpose in MigrateFrame; from here the document stands
    // for the format it will be saved in.
    Version = WrittenVersion;
    return true;
}

// Reads the frames the load mode asks for. Frames join the document only when read whole: on a
// damaged section the frames before it stay, the broken one is dropped, and false is returned.
bool TQvCustomForm::ReadFrames(QIODevice &file, TPlacementSheet *sheet, const QString &path,
                               const QStringList &list, double version)
{
    // Every section holds at least its flags byte and the two counts of its shapes block.
    constexpr qint64 smallestSection = 9;
    // Loads one section and makes the frame fit this document. The conversion of old versions
    // comes last, after zoom and origin have been applied. It throws on a damaged section, and the
    // frame is still outside the document at that point.
    auto readOne = [&](TQvCustomFrame &frame) {
        if (!file.isSequential() && file.bytesAvailable() < smallestSection)
            throw EDesignFileError("the file ends before a frame section");
        frame.LoadFrameSection(file, path, LoadMode);
        // The contour marks stay as the file holds them.
        frame.Shapes->EndEdit(true, false);
        ApplyFrameScale(frame, PageWidth, PageHeight, float(Zoom));
        ApplyFrameOrigin(frame, OriginX, OriginY);
        MigrateFrame(frame, version);
    };
    const int n = int(list.size());
    if (LoadMode == lmInsertFrame) {
        const int k = FrameToInsert;
        if (k < 0 || k >= n)
            return false;
        std::unique_ptr<TQvCustomFrame> frame;
        // Sections have no index and differ in length, so those before the wanted one must be read
        // to get past them. For frame 2, sections 0, 1 and 2 are read and only the last is kept.
        for (int j = 0; j <= k; ++j) {
            frame = NewFrame();
            readOne(*frame);
        }
        frame->Caption = list[k];
        // ApplyFramePlacement finds the frame by its index, so it must already be in the list; a
        // failure takes it out again.
        Frames.push_back(std::move(frame));
        try {
            ApplyFramePlacement(sheet, FrameCount() - 1, list[k], lmInsertFrame);
        } catch (...) {
            Frames.pop_back();
            throw;
        }
        return true;
    }
    for (int j = 0; j < n; ++j) {
        std::unique_ptr<TQvCustomFrame> frame = NewFrame();
        frame->Caption = LoadMode == lmPageNames ? list[j] : QString::number(j);
        // When only names are wanted, the frames stay empty and exist just to carry a caption and
        // a count.
        if (LoadMode != lmNamesOnly) {
            try {
                readOne(*frame);
            } catch (const std::exception &) {
                return false;
            }
        }
        Frames.push_back(std::move(frame));
        if (LoadMode == lmOpen) {
            try {
                ApplyFramePlacement(sheet, j, list[j], lmOpen);
            } catch (const std::exception &) {
                Frames.pop_back();
                return false;
            }
        }
    }
    return true;
}

// Returns whether the design has two sides. False also stands for a file that cannot be opened or
// read, and the orientation is written only when all blocks before the frames were read.
bool TQvCustomForm::PeekDesignFile(const QString &path, int &orientation)
{
    TQvCustomForm peek{TEmpty{}};
    // The mode has to be one in which the list strings are read through and the document fields
    // are filled.
    peek.LoadMode = lmOpen;
    QFile &file = G().DesignFile;
    file.close();
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool twoSided = false;
    try {
        if (peek.ReadHeader(file, false)) {
            QStringList list;
            peek.ReadListStrings(file, list);
            peek.ReadFrameList(file, list, lmOpen);
            orientation = peek.Orientation;
            twoSided = peek.TwoSided;
        }
    } catch (const std::exception &) {
        twoSided = false;
    }
    file.close();
    return twoSided;
}

// ---------------------------------------------------------------- previews and archive

double TQvCustomForm::PreviewFactor(qint64 pixels)
{
    // Larger pictures are reduced more: 600 by 400 is 240000 pixels and gives 1.0 * 0.64 = 0.64,
    // while 1000 by 800 gives 0.6 * 0.64 = 0.384, a preview of 384 by 307. Above 1500000 pixels
    // the starting value 0.4 remains.
    double f = 0.4;
    if (pixels <= 240000)
        f = 1.0;
    else if (pixels <= 350000)
        f = 0.75;
    else if (pixels <= 480000)
        f = 0.7;
    else if (pixels <= 800000)
        f = 0.6;
    else if (pixels <= 1500000)
        f = 0.45;
    return f * 0.64;
}

bool TQvCustomForm::SavePreviews(TPlacementSheet &sheet, int index, const QString &folder)
{
    return WritePreviewJpegs(sheet, false, folder, index);
}

bool TQvCustomForm::WritePreviewJpegs(TPlacementSheet &sheet, bool reRender, const QString &folder, int index)
{
    // No placement chosen means there is nothing to write, which counts as success.
    if (index < 0)
        return true;
    const QString target = IncludeTrailingSlash(folder);
    QDir().mkpath(target);
    const QString back = target + TemplateName + QStringLiteral("_b_.jpg");
    // Removed in advance so that a design with one side does not keep the back preview of an
    // earlier two-sided state.
    QFile::remove(back);
    if (!G().PlacingMode || reRender) {
        // Previews show the picture as drawn in placing mode. The switch is program-wide, so it is
        // set just for this rendering and then given its former value.
        const uint8_t placing = G().PlacingMode;
        G().PlacingMode = 1;
        sheet.RenderPlacement(index, G().Param.FrameWidth, G().Param.FrameHeight, 1.0, *this);
        G().PlacingMode = placing;
    }
    // A sheet may have planned its pictures without drawing them yet, and SidePicture needs them
    // finished.
    sheet.EnsureRendered(index, *this);
    const QImage first = sheet.SidePicture(index, 0);
    if (first.isNull())
        return false;
    const double f = PreviewFactor(qint64(first.width()) * first.height());
    auto save = [&](const QImage &picture, const QString &file) {
        // Very flat or narrow pictures could round to zero, hence the minimum of one pixel. The
        // JPEG is encoded in memory, so the file is written only after encoding succeeded.
        const int w = std::max(1, RoundInt(picture.width() * f)), h = std::max(1, RoundInt(picture.height() * f));
        const QImage small = StretchGraphicBilinear(picture, w, h);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        return small.save(&buffer, "JPEG", 75) && TSafeFileWriter::WriteWhole(file, bytes);
    };
    bool ok = save(first, target + TemplateName + QStringLiteral(".jpg"));
    if (TwoSided) {
        const QImage second = sheet.SidePicture(index, 1);
        // The result of the first side stands last in the condition, so the back is written even
        // if the front failed.
        ok = !second.isNull() && save(second, back) && ok;
    }
    return ok;
}

bool TQvCustomForm::PackList(TPlacementSheet *sheet, QStringList &list, const QString &name)
{
    const QString path = IncludeTrailingSlash(G().Param.WorkFolder) + name + QStringLiteral(".shp");
    if (!SaveToFile(sheet, path, smArchiveCopy))
        return false;
    // The design comes first in the list and its pictures after it; a failed save leaves the list
    // as it was.
    list.append(path);
    CollectImageFiles(list);
    return true;
}

// ---------------------------------------------------------------- view

void TQvCustomForm::SetZoom(double zoom)
{
    Zoom = zoom;
    // The page size in pixels comes from the millimetres alone and does not contain the zoom,
    // which each frame receives separately.
    PageWidth = MmToDesignPixels(PageWidthMm);
    PageHeight = MmToDesignPixels(PageHeightMm);
    G().PageWidthOverScale = RoundInt(PageWidth / double(G().DesignScale));
    G().PageHeightOverScale = RoundInt(PageHeight / double(G().DesignScale));
    for (int i = 0; i < FrameCount(); ++i)
        SetFrameScale(PageWidth, PageHeight, i, float(zoom));
}

void TQvCustomForm::SetOrigin(int x, int y)
{
    // Stored as well as passed on, because frames read later take their origin from these fields.
    OriginX = x;
    OriginY = y;
    for (int i = 0; i < FrameCount(); ++i)
        SetFrameOrigin(x, y, i);
}

void TQvCustomForm::SetOffset(int x, int y)
{
    OffsetX = x;
    OffsetY = y;
    for (int i = 0; i < FrameCount(); ++i)
        SetFrameOffset(x, y, i);
}

// Takes the frame itself rather than an index, since ReadFrames scales a frame before it has
// joined the list.
void TQvCustomForm::ApplyFrameScale(TQvCustomFrame &frame, int pageWidthPx, int pageHeightPx, float zoom)
{
    frame.SetZoom(pageWidthPx, pageHeightPx, zoom);
}

void TQvCustomForm::ApplyFrameOrigin(TQvCustomFrame &frame, int x, int y) { frame.SetScrollOrigin(x, y); }

void TQvCustomForm::ApplyFrameOffset(TQvCustomFrame &frame, int x, int y) { frame.SetDrawOffset(x, y); }

bool TQvCustomForm::DrawFrameOutlineOf(TDc &dc, TRenderContext &context, TQvCustomFrame &frame)
{
    const bool result = frame.DrawContour(dc, context, int32_t(ContourPenColour));
    // The outlines are left out only while placing with the contour switched off; the frame
    // contour is drawn in either case, and its result is what the caller gets.
    if (!(context.Placing && !context.ShowContour))
        frame.DrawOutlines(dc, context, 0, false, false, false);
    return result;
}

// Order of the colours: contour line, text regions, picture regions. The pens are copied into the
// frames present now, so frames added later are not reached by this call.
void TQvCustomForm::SetEditorPens(int32_t c1, int32_t c2, int32_t c3)
{
    ContourLineColour = c1;
    TextRegionColour = c2;
    ImageRegionColour = c3;
    for (const auto &frame : Frames)
        frame->Shapes->Pens = TOutlinePens{uint32_t(c1), uint32_t(c2), uint32_t(c3)};
}
