#pragma once
// The template gallery's walk as plain code: its levels (top images, partitions, categories, two
// further sub-levels, template previews), what each level lists and captions, the pages, the
// styles, and what choosing an entry or going back does to the gallery's design record. The
// gallery window (editor/FormGallery) shows the entries and sends the clicks here; the devtool
// walks it without a window.
//
// Names read from "FrameParam.ini", ".wiz" files and readyforms/ (partition ids, category and
// sub-level folders, picture and template names) stand for single files or folders: only plain
// names are used, literally; other lines are left out.
#include "foundation/state/TessaroGlobal.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TIniFile;

struct TGalleryEntry {
    int Index = 0;        // index in the level's items
    QString Item;         // the item: a picture file name; at level 4 "<name>.jpg/:/hd"
    QString Caption;
    QString Id;           // partition id, category or sub-level folder, "users", "-1" blank design
    QString File;         // level 4: the template name
    bool HasChildren = true;
    QString PicturePath;  // full path; "" when the picture file is missing (placeholder)
};

struct TGalleryStyle {
    QString Key;
    QString Caption;
    bool Checked = false;
};

// What a click on an entry asks of the window.
enum class TGalleryAnswer {
    Refresh,          // the gallery shows another level
    Template,         // modal result 1: ChosenTemplate() is the design file
    BlankDesign,      // modal result 6
    NeedStyle,        // message 91: tick a style first
    MissingTemplate,  // message 53: the preview has no design file
    Nothing,
};

class TGalleryModel {
public:
    static constexpr int ResultTemplate = 1;
    static constexpr int ResultBlankDesign = 6;

    // The gallery over the program folder's "FrameParam.ini" (the options path given) with a
    // copy of the current design record. Reads the top images and the partitions and sets the
    // start level (FormCreate).
    TGalleryModel(const QString &programFolder, const QString &optionFile, const TDesignInfo &record);
    ~TGalleryModel();

    // ---- the walk ----
    int Level() const { return FLevel; }
    void SetLevel(int level) { FLevel = level; }
    int StartLevel() const { return FStartLevel; }
    void SetStartLevel(int level) { FStartLevel = level; }
    // One level step from level; depth counts the steps taken automatically; selected is the
    // clicked entry (none: the design record's own values). Returns the new level.
    int NextLevel(int level, int depth, bool forward, const TGalleryEntry *selected = nullptr);
    // Starts in the record's partition (RunGallery): the group of its main_gallery line, and the
    // level its forward step computes. False when the partition has no section.
    bool StartInPartition();
    // Fills the items of the current level (FillItems) and loads the styles (ShowPreviews).
    void Refresh();
    // A click (or Enter) on an entry of the shown page.
    TGalleryAnswer Choose(const TGalleryEntry &entry);
    // The Return button.
    void Return();
    bool ReturnVisible() const { return FLevel > FStartLevel; }

    // ---- what the level shows ----
    QString LevelCaption() const;
    bool CategoryLabelVisible() const { return FLevel != -1; }
    bool PagesVisible() const { return FLevel == 4 || FItems.size() > 40; }
    bool PromptVisible() const { return FLevel == 4; }
    int CellSize() const { return FLevel == 4 ? 150 : 200; }
    const QStringList &Items() const { return FItems; }
    // Page size from the window's size (9, 12, 15, 20 or 25).
    void SetPageSizeForWindow(int width, int height);
    int PageSize() const { return FPageSize; }
    int PageCount() const;
    // The entries shown on page (0-based): all of them above level 4 with at most 40, else the
    // page's. Fills captions and ids; the back-side numbering follows what was listed.
    std::vector<TGalleryEntry> Entries(int page);
    // The gallery window's size on a screen of that size (FormCreate).
    static QSize WindowSizeForScreen(QSize screen);

    // ---- styles ----
    bool StylesVisible() const { return FStylesVisible && !FStyles.empty(); }
    std::vector<TGalleryStyle> &Styles() { return FStyles; }

    // ---- the user's own templates ----
    bool RemoveVisible() const { return FRemoveVisible; }
    // Deletes a user template with its back preview, pictures and design file; no question.
    void RemoveUsersTemplate(const TGalleryEntry &entry);

    // ---- results ----
    const TDesignInfo &Record() const { return FRecord; }
    TDesignInfo &Record() { return FRecord; }
    const QString &ChosenTemplate() const { return FChosenTemplate; }
    // The large preview of an entry: its back preview when the caption names the back side.
    QString LargePreviewPath(const TGalleryEntry &entry) const;
    const QString &Group() const { return FGroup; }
    void SetGroup(const QString &group) { FGroup = group; }
    // The folder of the record below the template and category folders (GetDesignFolder).
    QString Folder() const;

private:
    struct TLine {
        QString Name;
        QString Value;
    };
    void LoadMainGallery();
    void LoadLevelSection(const QString &section);
    void LoadCategoryWiz();
    void TakeFirstLine(QString &caption, QString &folder);
    void LoadStyles();
    bool HasUserTemplates() const;
    QString PicturePathOf(const QString &item) const;
    QString ExistingFile(const QString &path) const;
    int CategoryLineCount() const { return int(FLevelList.size()); }

    QString FProgramFolder;
    std::unique_ptr<TIniFile> FSettings;
    TDesignInfo FRecord;
    int FLevel = 0;
    int FStartLevel = 0;
    int FPageSize = 25;
    QStringList FItems;
    std::vector<TLine> FTopImages;
    std::vector<TLine> FLevelList;
    bool FBackSideNumbering = false;
    int FUsersEntryLevel = 1;
    QString FChosenTemplate;
    QString FGroup;
    std::vector<TGalleryStyle> FStyles;
    bool FStylesVisible = false;
    int FStylesTag = 0;
    bool FRemoveVisible = false;
};
