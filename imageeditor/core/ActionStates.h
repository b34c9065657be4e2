#pragma once
// The enabling of the main window's actions after every step, computed from a plain record of
// what the document and the tools look like at that moment.
#include <QHash>
#include <QString>

struct TActionStateInput {
    bool DocumentOpen = false;        // a document window is open
    int LayerCount = 0;
    int LayerIndex = -1;              // the current layer; -1 when none
    bool CurrentVisible = false;      // the current layer is visible
    bool CurrentIsText = false;       // the current layer is a text layer
    bool HasTextLayer = false;        // the document holds a text layer
    bool BelowIsBitmap = false;       // the layer below the current one is a bitmap layer...
    bool BelowVisible = false;        // ...and visible
    int VisibleLayerCount = 0;
    bool LassoDrawing = false;        // a lasso or polygonal-lasso outline is being drawn
    bool SelectionEmpty = true;
    bool CanUndo = false;             // the history index is above 0
    bool CanRedo = false;             // the redo count is above 0
    bool FreeTransformPending = false;
    bool CropPending = false;
    bool ClipboardReady = false;      // the clipboard holds a picture
    bool ZoomCanIn = false;
    bool ZoomCanOut = false;
    bool ZoomToolActive = false;
};

struct TActionStates {
    bool DocumentReady = false;
    QHash<QString, bool> Enabled;      // by action name, every action of the table
    bool ContextMenu = false;          // the document window offers the context menu
    bool IsEnabled(const QString &Name) const { return Enabled.value(Name, false); }
};

class TCommandRunner;
class TConnectorObject;
class TEditDocument;
// What the enabling reads of the open document (null: none) and the runner; the main window
// adds the clipboard.
TActionStateInput DocumentStateInput(const TConnectorObject &Context, const TEditDocument *Document,
                                     const TCommandRunner &Runner);

// A document is ready when a window is open, it has a layer and no lasso outline is drawn.
bool DocumentReadyOf(const TActionStateInput &In);

// Paste's rule, which the clipboard alone can change between steps: what enables New Layer,
// and a picture on the clipboard.
bool PasteEnabled(const TActionStates &States, bool ClipboardReady);

// The enabling of every action: the rules by category and by action, on top of each action's
// design enabling; an action whose command or tool does not exist in this build is disabled.
TActionStates ComputeActionStates(const TActionStateInput &In);
