#pragma once
// The image editor without windows: an editing context, the command runner with its long-lived
// tools, and at most one open document whose view is a fixed client area of 1280 x 1024 pixels
// at zoom 1, rendered after every step into the composite the tools read (the pipette). Scripts
// and the developers' tool play commands and mouse steps through it exactly as the main window
// and its document window run them.
#include "imageeditor/core/ActionStates.h"
#include "imageeditor/core/CommandRunner.h"
#include "imageeditor/core/ConnectorObject.h"
#include "imageeditor/core/EditDocument.h"
#include "imageeditor/core/FileCommands.h"

#include <QString>
#include <functional>
#include <memory>

class TWindowlessEditor;

class TWindowlessDocument : public TEditDocument {
public:
    explicit TWindowlessDocument(TWindowlessEditor &Editor);
    ~TWindowlessDocument() override;

    // Change bit 0x800 asked the document to close (after its close query agreed).
    bool CloseRequested() const { return FCloseRequested; }
    // The status codes other than 1 the change application met since the last call, first first.
    std::vector<int> TakeStatuses();

protected:
    std::vector<TMouseAction *> MouseTools() override;
    TMouseAction *CurrentTool() override;
    bool ResolvePendingEdits() override;
    void AskClearHistory() override;
    void ShowStatus(int Status) override;
    void CloseDocument() override;
    void ChangesApplied() override { EnsureRendered(); }

private:
    TWindowlessEditor &FEditor;
    bool FCloseRequested = false;
    std::vector<int> FStatuses;
};

class TWindowlessEditor : public TCommandHost, public TDocumentHost {
public:
    // Installs itself as the document host of the file-open command for its lifetime.
    TWindowlessEditor();
    ~TWindowlessEditor() override;
    TWindowlessEditor(const TWindowlessEditor &) = delete;
    TWindowlessEditor &operator=(const TWindowlessEditor &) = delete;

    TConnectorObject &Context() { return FContext; }
    TCommandRunner &Runner() { return *FRunner; }
    TWindowlessDocument *Document() const { return FDocument.get(); }

    // Opens the picture with the file-open command as the main window does: the document is
    // built from it and the open step becomes history entry 0. False when it does not open.
    bool Open(const QString &FileName);
    // The selection shapes and the geometric shapes of the editor's folder, as the main window
    // loads them ("Selections/sel.shp", "GeomObjects/geom.shp"); the shape tool takes entry 0.
    void LoadShapeLists(const QString &PluginFolder);
    // The enabling of the action table as the main window computes it now.
    TActionStates States() const;

    // TCommandHost
    bool HasDocument() const override { return FDocument != nullptr; }
    bool DocumentHasLayers() const override;
    TSelectionObject *DocumentSelection() override;
    void SyncConnector() override;
    void ApplyChanges() override;
    void PushHistory(std::unique_ptr<TActionObject> &Action) override;
    void ClearHistory() override;
    void UpdateActionStates() override {}
    void FinishCrop(bool Apply) override;
    void FinishFreeTransform(bool Apply) override;

    // TDocumentHost
    void OpenDocumentWindow(TConnectorObject &Context, const QString &FileName, bool Show) override;

private:
    TConnectorObject FContext;
    std::unique_ptr<TCommandRunner> FRunner;
    std::unique_ptr<TWindowlessDocument> FDocument;
};
