#pragma once
// The commands that move pictures between files and the editor: open a picture as a new
// document, add a picture as a new layer, save the flattened document (and close it), and save
// the current layer or its selected part on its own.
//
// The picture-open dialog and the document windows belong to the application; the commands
// reach them through the two small interfaces below, so they run without windows in tests.
#include "imageeditor/core/ActionObject.h"

#include <QString>
#include <QStringList>
#include <memory>

class TIniFile;

// The picture-open dialog.
class TOpenPictureChooser {
public:
    virtual ~TOpenPictureChooser() = default;
    // Shows the dialog with the given filter; true with FileName set to the chosen file's full
    // path, false on Cancel.
    virtual bool Execute(const QString &Filter, QString &FileName) = 0;
};
// Installs the chooser (borrowed; null: the dialog service's open dialog is used) and returns
// the one before; the editor's wiring point installs its own, tests theirs through the scope.
TOpenPictureChooser *SetOpenPictureChooser(TOpenPictureChooser *Chooser);
class TOpenPictureChooserScope {
public:
    explicit TOpenPictureChooserScope(TOpenPictureChooser &Chooser) : FPrevious(SetOpenPictureChooser(&Chooser)) {}
    ~TOpenPictureChooserScope() { SetOpenPictureChooser(FPrevious); }
    TOpenPictureChooserScope(const TOpenPictureChooserScope &) = delete;
    TOpenPictureChooserScope &operator=(const TOpenPictureChooserScope &) = delete;

private:
    TOpenPictureChooser *FPrevious;
};

// The application's document windows, which the open commands reach through their context's
// Documents.
class TDocumentHost {
public:
    virtual ~TDocumentHost() = default;
    // Creates a new document window for FileName that becomes the current document and applies
    // the context's change set at once (it builds the "Background" layer from the loaded
    // bitmap); Show makes it visible immediately.
    virtual void OpenDocumentWindow(TConnectorObject &Context, const QString &FileName, bool Show) = 0;
};

// The filter of the open dialog of both open commands.
QString OpenPictureFilter();

// The save dialog's file types, read from the settings file (sections FilterFormats and
// FilterNames, paired by position). Each format entry lists extensions, each followed by ';'.
struct TSaveFilters {
    QStringList Formats;
    QStringList Names;
    void Load(const TIniFile &Settings);
    // "Name|*.a;*.b|" for every entry with at least one extension. Filter indexes below count
    // these shown entries only, so an entry without extensions shifts no type.
    QString DialogFilter() const;
    // 1 + the shown entry holding the name's extension, or one more than the shown entries.
    int FilterIndexOf(const QString &FileName) const;
    // The type-change handler: the name takes the extension of shown entry FilterIndex ("."
    // and the first three characters of the entry); false when the index names no entry.
    bool ApplyFilterIndex(int FilterIndex, QString &FileName) const;
    // The format entries the dialog shows, in order.
    QStringList ShownFormats() const;
};
TSaveFilters &SaveFilters();

// What the file commands share: the file they read or write (empty: a dialog asks for it) and
// isOpenForm, both published; the file name is not stored with a script step.
class TFileCommandAction : public TNonMouseAction {
public:
    using TNonMouseAction::TNonMouseAction;
    const TActionProperties &Properties() const override;
    static const TActionProperties &ClassProperties();

    int isOpenForm = 0;
    QString FileName;
};

class TFileOpenAction : public TFileCommandAction {
public:
    explicit TFileOpenAction(TConnectorObject &Connector);
    ~TFileOpenAction() override;
    QString ClassName() const override;
    QString GetCaption() const override;
    bool Execute() override;
    void Undo() override {}
    void Redo() override {}

protected:
    std::unique_ptr<LBitmap> FLoaded;
};

class TLayerOpenAction : public TFileCommandAction {
public:
    explicit TLayerOpenAction(TConnectorObject &Connector);
    QString ClassName() const override;
    QString GetCaption() const override;
    void PrepareUndo() override {}
    bool Execute() override;
    void Undo() override;
    void Redo() override;

private:
    // Puts the loaded layer above the current one.
    void InsertLoaded(std::unique_ptr<TDrawObject> Layer);
    // The loaded layer, taken out by undo, so that redo puts that one back whatever became of
    // the file.
    std::unique_ptr<TDrawObject> Undone;
};

class TFileSaveAction : public TFileCommandAction {
public:
    explicit TFileSaveAction(TConnectorObject &Connector);
    QString ClassName() const override;
    QString GetCaption() const override;
    void PrepareUndo() override {}
    bool Execute() override;
};

class TFileSaveCloseAction : public TFileSaveAction {
public:
    explicit TFileSaveCloseAction(TConnectorObject &Connector);
    QString ClassName() const override;
    bool Execute() override;
};

class TLayerSaveAction : public TFileCommandAction {
public:
    explicit TLayerSaveAction(TConnectorObject &Connector);
    QString ClassName() const override;
    QString GetCaption() const override;
    void PrepareUndo() override {}
    bool Execute() override;
};

// The floating selection: the selected part of the current layer as a layer of its own
// (identifier -3) above it, made current. False when the layer is hidden or nothing of it is
// selected.
bool MakeFloatingSelection(TConnectorObject &Context);
// Deletes the floating selection and makes the layer below it current again.
void DeleteFloatingSelection(TConnectorObject &Context);
constexpr int FloatingSelectionID = -3;

// Saves one bitmap in the format of the name's extension as the layer save does it: 32 bits for
// TGA, BMP and PNG, 24 otherwise; metafile names get an enhanced metafile.
int SaveLayerBitmap(const QString &FileName, const LBitmap &Bitmap);

// Puts the file commands and the selection into the action registry.
void RegisterCoreActionClasses();
