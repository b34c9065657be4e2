/*
 * Lends the picture of the selected image object to a plug-in editor and takes the result back.
 * EditCurrentImage points the object at a work file, fills that file and calls HandOver, which
 * shows the editor. The answer arrives through ImageEditorDone, which runs TakeEditedImage and
 * starts the timer that ends in CloseImageEditor. FList marks an edit in progress from HandOver to
 * that close, and a second edit is refused meanwhile. LoadImageEditorPlugin has to succeed before
 * an edit can start.
 */
#include "editor/WorkWithEditImage.h"

#include "document/form/WorkForm.h"
#include "document/frame/WorkFrame.h"
#include "document/objects/QvImageObject.h"
#include "editor/CursorUtil.h"
#include "platform/imaging/ImageCodecs.h"
#include "platform/imaging/LBitmap.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/IniFile.h"
#include "platform/rt/Paths.h"
#include "platform/rt/SafeFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTimer>

namespace {

// The callback carries no object: it reaches the bridge through the one that handed it over.
TImageEditorBridge *GBridge = nullptr;

constexpr int EditCopyJpegQuality = 90;

TQvImageObject *CurrentImageObject(TWorkFrame &Frame)
{
    // Null when the selected object is of another type, so a caller tests the result once before
    // relying on it.
    return dynamic_cast<TQvImageObject *>(Frame.Object(Frame.GetSelectedIndex()));
}

// A name beside Held, with its extension, that no file and no undo snapshot takes.
QString FreshEditCopyName(const QString &Held)
{
    const QString Folder = ExtractFilePath(Held);
    QString Name;
    do
        Name = Folder + MakeTimeName(Folder, ExtractFileExt(Held), 7);
    while (IsPictureFileHeld(Name));
    return Name;
}

} // namespace

TImageEditDocument &OpenDesignForEditing()
{
    class TOpenDesign : public TImageEditDocument {
    public:
        // The object keeps no pointer to the design but asks OpenDocument() at each call, so the
        // one static instance stays usable when another design is opened or none is open.
        TWorkFrame *CurrentFrame() override { return OpenDocument() ? OpenDocument()->CurrentWorkFrame() : nullptr; }
        void TakeSnapshot() override
        {
            if (OpenDocument())
                TWorkForm::TakeSnapshot(*OpenDocument());
        }
    };
    static TOpenDesign Design;
    return Design;
}

QString UnableToLoadEditorText() { return QStringLiteral("Unable to load Image Editor"); }

TImageEditorBridge::TImageEditorBridge() : FTimer(new QTimer(this))
{
    FTimer->setInterval(100);
    FTimer->setSingleShot(true);
    connect(FTimer, &QTimer::timeout, this, [this] { CloseImageEditor(); });
}

TImageEditorBridge::~TImageEditorBridge()
{
    // Only the registered bridge takes itself out; the registration of another one stays. A
    // callback that comes later finds null and returns.
    if (GBridge == this)
        GBridge = nullptr;
}

bool TImageEditorBridge::LoadImageEditorPlugin(const QString &ProgramFolder, const QString &InterfaceFolder,
                                               uintptr_t HostWindow)
{
    QString ListFile = FindFileCaseInsensitive(IncludeTrailingSlash(InterfaceFolder) + QStringLiteral("ProgrammMeneger.ini"));
    const TIniFile List(ListFile.isEmpty() ? IncludeTrailingSlash(InterfaceFolder) + QStringLiteral("ProgrammMeneger.ini") : ListFile);
    const QString Configured = PathFromIni(List.ReadString(QStringLiteral("programms"), QString::fromLatin1(ListKey),
                                                           QString::fromLatin1(DefaultPath)).trimmed());
    if (!BindProgrammLibrary(FProgramm, Configured, ProgramFolder))
        return false;
    // Built only after binding, because its first folder is taken from the path of the library
    // that was bound.
    FGlobInfo = TGlobInfoBuffer(ExtractFilePath(FProgramm.Path), IncludeTrailingSlash(ProgramFolder), HostWindow);
    return true;
}

void TImageEditorBridge::EditCurrentImage(TImageEditDocument &Document)
{
    if (!IsBound()) {
        ShowMessage(UnableToLoadEditorText());
        return;
    }
    TWorkFrame *Frame = Document.CurrentFrame();
    if (!Frame || !CurrentImageObject(*Frame) || FList)
        return;
    // Reset before anything can fail: a refused hand-over reports this value through Finished.
    FAnswer = false;
    StartWait();
    int32_t Colour = 0;
    TGradientBlock Gradient;
    QString Source;
    Frame->PrepareSelectedPictureFile(Colour, Gradient, Source, true);
    // From here the two paths part: Source is the way back to the picture the object had, while
    // the object itself now names the file to be edited.
    FSourceFile = Source;
    FEditFile = CurrentImageObject(*Frame)->GetPictureFile();
    if (IsPictureFileHeld(FEditFile)) {
        // The editor writes into the file it is handed: one that an undo snapshot names would
        // bring the edited pixels back with the undo. It gets a copy under a new name.
        FEditFile = FreshEditCopyName(FEditFile);
        CurrentImageObject(*Frame)->SetPictureFile(FEditFile, false);
    }
    FDocument = &Document;
    FProgramm.Init(ApplicationHandle(), FGlobInfo.Record());
    if (!WriteEditCopy(*Frame, Colour, Gradient)) {
        // Nothing to hand over: the object keeps its picture.
        CurrentImageObject(*Frame)->SetPictureFile(FSourceFile, false);
        FDocument = nullptr;
        StopWait();
        return;
    }
    if (!HandOver(FEditFile)) {
        // HandOver has already closed the editor and called Finished; what is left is to give the
        // object its picture back and then delete the copy it no longer names.
        CurrentImageObject(*Frame)->SetPictureFile(FSourceFile, false);
        QFile::remove(FEditFile);
    }
    StopWait();
}

bool TImageEditorBridge::EditFile(const QString &FileName)
{
    if (!IsBound() || FList)
        return false;
    FAnswer = false;
    // Without a document TakeEditedImage returns at once, so the caller's file is neither deleted
    // nor put into an object, whatever the editor answers.
    FDocument = nullptr;
    FSourceFile = FileName;
    FEditFile = FileName;
    FProgramm.Init(ApplicationHandle(), FGlobInfo.Record());
    return HandOver(FileName);
}

bool TImageEditorBridge::HandOver(const QString &FileName)
{
    FList = std::make_unique<TPluginImageList>();
    FList->Add(FileName);
    // Must be set before ShowPlugin, since the static callback finds its bridge only through this
    // pointer.
    GBridge = this;
    if (FProgramm.SendImageInfo(FList->List())) {
        FProgramm.ShowPlugin(&TImageEditorBridge::ImageEditorDone);
        if (HideHost)
            HideHost();
        return true;
    }
    // Frees the list at once; left in place, it would make later edits look as if one were still
    // running.
    CloseImageEditor();
    return false;
}

bool TImageEditorBridge::WriteEditCopy(TWorkFrame &Frame, int32_t Colour, const TGradientBlock &Gradient)
{
    // An existing source is copied as it is, without a new encoding. Rendering below is only for
    // objects that have no such file.
    if (!FSourceFile.isEmpty() && QFileInfo::exists(FSourceFile))
        return CopyPictureFile(FSourceFile, FEditFile);
    // An object without a picture file: the object alone, rendered.
    QImage Rendered;
    Frame.PrepareObjectBitmap(Rendered, uint32_t(Colour), false, Gradient);
    if (Rendered.isNull())
        return false;
    LBitmap Bitmap;
    QByteArray Jpeg;
    if (LFromImage(Bitmap, Rendered.convertToFormat(QImage::Format_RGB888)) != LSuccess ||
        LSaveJpegMemory(Jpeg, Bitmap, EditCopyJpegQuality) != LSuccess)
        return false;
    return TSafeFileWriter::WriteWhole(FEditFile, Jpeg);
}

void TImageEditorBridge::ImageEditorDone(int32_t Changed)
{
    TImageEditorBridge *Bridge = GBridge;
    if (!Bridge)
        return;
    // Only the low byte counts as the answer: 1 gives true, 256 gives false.
    Bridge->FAnswer = (Changed & 0xFF) != 0;
    // Done before the host's windows come back, so the object already has its final picture when
    // they reappear.
    Bridge->TakeEditedImage();
    if (Bridge->ShowHost)
        Bridge->ShowHost();
    Bridge->FTimer->start();
}

void TImageEditorBridge::TakeEditedImage()
{
    TWorkFrame *Frame = FDocument ? FDocument->CurrentFrame() : nullptr;
    TQvImageObject *Object = Frame ? CurrentImageObject(*Frame) : nullptr;
    if (!Object)
        return;
    if (!FAnswer) {
        // The object is pointed back before the copy is removed, so it does not name a deleted
        // file in between.
        Object->SetPictureFile(FSourceFile, false);
        QFile::remove(FEditFile);
        return;
    }
    StartWait();
    QString Edited = FEditFile;
    // For a ".psd" that is not there, the editor's result is looked for as a bitmap of the same
    // name: "a.psd" becomes "a.bmp". An existing ".psd" is taken itself.
    if (ExtractFileExt(Edited).compare(QLatin1String(".psd"), Qt::CaseInsensitive) == 0 && !QFileInfo::exists(Edited))
        Edited = ChangeFileExt(Edited, QStringLiteral(".bmp"));
    if (QFileInfo::exists(Edited))
        Frame->SetSelectedPicture(Edited);
    else
        // The editor wrote neither file: the object keeps the picture it had, instead of
        // pointing at a file that does not exist.
        Object->SetPictureFile(FSourceFile, false);
    FDocument->TakeSnapshot();
    StopWait();
}

void TImageEditorBridge::CloseImageEditor()
{
    FTimer->stop();
    if (FProgramm.Handle.IsLoaded() && FProgramm.ClosePlugin)
        FProgramm.ClosePlugin();
    // Remembered before the list is freed, so Finished is called once for an edit and not for a
    // close without one. As FList is already null by then, Finished may start the next edit.
    const bool HadList = FList != nullptr;
    FList.reset();
    FDocument = nullptr;
    if (HadList && Finished)
        Finished(FAnswer);
}

// The leading :: is needed because the member hides the free function of the same name.
void TImageEditorBridge::UnloadProgrammLibrary() { ::UnloadProgrammLibrary(FProgramm); }
