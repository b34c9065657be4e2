#pragma once
// The design manager: decides which design is open in the editor. It makes the one open
// document and its first edit window, and runs the flows that replace or reshape it: a new
// blank design, a design from a gallery template, opening a saved design, importing a frame of
// one, opening a design archive and changing the design's properties. It owns the start screen
// and empties the work folders at the end.
#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TFormFormEditor;
struct TDesignInfo;
class TIniFile;
class TWorkForm;
class TQvFormNewForm;
class TGalleryForm;
class TQvSectionFormOpenForm;
class TQvFormOpenForm;

// A template's properties handed to the new-design dialog.
struct TTemplateInfo {
    bool TwoSided = false;
    int Orientation = 0;
    QString AccompanyingDocument;
    QString File;
};

class TQvManager {
public:
    TQvManager(TFormFormEditor &window, bool overwriteCheck);
    ~TQvManager();

    // -1 Exit, 1 gallery, 2 new design, 3 open design.
    int ShowStartScreen(qint32 &paperWidth, qint32 &paperHeight, bool wizardEnabled);
    int NewDesign();
    void EditFormProperties(bool fixedPartition);
    void OpenDesign(qint32 &paperWidth, qint32 &paperHeight, bool import);
    // Open's second half: the chosen design file loaded as the open document (placing mode),
    // with the partition chosen for it when one was; false (message 89 shown) when it failed.
    bool OpenDesignPath(const QString &path, qint32 &paperWidth, qint32 &paperHeight, const QString &partitionId = {},
                        const QString &partitionCaption = {});
    void OpenFormArchive(qint32 &paperWidth, qint32 &paperHeight);
    void RunGallery();
    // What follows the gallery's end: result 1 starts a design from the template file, 6 a
    // blank design, each through the new-design dialog with the gallery's design record (kept
    // as it was when the dialog is not confirmed). Returns the dialog's result.
    int FinishGallery(int galleryResult, const TDesignInfo &chosen, const QString &templ);
    int SelectPartition();
    // kind: 1 wizard template, 2 new, 4 gallery.
    int ExecuteNewFormDialog(int kind, bool blank, const TTemplateInfo *templ);
    // The dialogs as the flows fill them before they are shown.
    void PrepareNewFormDialog(TQvFormNewForm &dialog, int kind, bool blank, const TTemplateInfo *templ);
    void PreparePropertiesDialog(TQvFormNewForm &dialog, TWorkForm &document, bool fixedPartition);
    void PrepareSelectPartition(TQvFormNewForm &dialog);
    void ApplyNewFormDialog(qint32 &paperWidth, qint32 &paperHeight, bool blank, TQvFormNewForm &dialog);
    bool LoadDesignFile(const QString &path);
    void EnsureWorkForm();
    void ClearTempFolders(bool all);
    void ReadCategoryFrameSize();
    void ReadSplitPaper();
    void ApplyExtraPaper(bool blank);
    void ApplyFrameSection(const QString &iniPath, const QString &section);

    QColor GalleryColour() const { return FGalleryColour; }

    // How the dialogs are shown: modally by default. Developers' tools and tests may answer
    // them instead (the dialog filled and closed by the runner, which returns the result).
    using TNewFormRunner = std::function<int(TQvFormNewForm &)>;
    using TGalleryRunner = std::function<int(TGalleryForm &)>;
    void SetNewFormRunner(TNewFormRunner runner) { FNewFormRunner = std::move(runner); }
    void SetGalleryRunner(TGalleryRunner runner) { FGalleryRunner = std::move(runner); }


private:
    QString CategorySection() const;
    TFormFormEditor &FWindow;
    bool FOverwriteCheck;
    QColor FGalleryColour;
    TNewFormRunner FNewFormRunner;
    TGalleryRunner FGalleryRunner;
};
