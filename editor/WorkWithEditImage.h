#pragma once
// The bridge to the image editor: the editor library is bound once when the main window is
// first shown and edits one picture at a time. The picture of the current picture object is
// copied to an edit copy in the work folder (an object without a file is rendered to a JPEG),
// handed to the editor, and taken back into the object with an undo snapshot when the editor
// reports a change; otherwise the object points at its own picture again. The editor is closed
// from a 100 ms timer after its callback, never inside it.
#include "plugin_api/CommonInfo.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QTimer;
class TWorkFrame;

// What the bridge needs of the open design.
class TImageEditDocument {
public:
    virtual ~TImageEditDocument() = default;
    // The frame whose current region is edited; nullptr when none.
    virtual TWorkFrame *CurrentFrame() = 0;
    virtual void TakeSnapshot() = 0;
};

// The open design (OpenDocument()): its current frame and its undo history.
TImageEditDocument &OpenDesignForEditing();

class TImageEditorBridge : public QObject {
    Q_OBJECT
public:
    TImageEditorBridge();
    ~TImageEditorBridge() override;

    // The key of the plug-in list that names the editor, and its default.
    static constexpr const char *ListKey = "Edit Image";
    static constexpr const char *DefaultPath = "Plugins\\PluginEditImage\\GravelinDLL.dll";

    // Loads and binds the editor named in ProgrammMeneger.ini of InterfaceFolder; false (and
    // silent) when that file is missing, "Unable to load" when it does not load.
    bool LoadImageEditorPlugin(const QString &ProgramFolder, const QString &InterfaceFolder, uintptr_t HostWindow);
    bool IsBound() const { return FProgramm.Init && FProgramm.SendImageInfo && FProgramm.ShowPlugin; }

    // Edits the current picture object of Document in the editor. The host's windows are
    // hidden through HideHost while the editor runs and shown again through ShowHost.
    void EditCurrentImage(TImageEditDocument &Document);
    // The same for the open design.
    void EditCurrentImage() { EditCurrentImage(OpenDesignForEditing()); }
    // Hands the file itself to the editor, without a picture object (the developers' tool);
    // false when the editor is not bound or does not take it.
    bool EditFile(const QString &FileName);
    // The callback handed to the editor.
    static void ImageEditorDone(int32_t Changed);
    // Closes the editor's windows and frees the picture list (the timer's tick).
    void CloseImageEditor();
    // Frees the editor library (at the end of the program).
    void UnloadProgrammLibrary();

    std::function<void()> HideHost;
    std::function<void()> ShowHost;
    // Called after the picture came back and the editor was closed, with the editor's answer.
    std::function<void(bool)> Finished;

    bool Answer() const { return FAnswer; }
    bool Editing() const { return FList != nullptr; }
    QString SourceFile() const { return FSourceFile; }
    QString EditFile() const { return FEditFile; }
    const TProgrammInfo &Programm() const { return FProgramm; }

private:
    bool HandOver(const QString &FileName);
    void TakeEditedImage();
    bool WriteEditCopy(TWorkFrame &Frame, int32_t Colour, const struct TGradientBlock &Gradient);

    TProgrammInfo FProgramm;
    TGlobInfoBuffer FGlobInfo;
    QString FSourceFile;
    QString FEditFile;
    std::unique_ptr<TPluginImageList> FList;
    bool FAnswer = false;
    TImageEditDocument *FDocument = nullptr;
    QTimer *FTimer;
};

// The message shown when an edit is asked for without a bound editor.
QString UnableToLoadEditorText();
