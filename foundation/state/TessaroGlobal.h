#pragma once
// Program-wide state of Tessaro and the small routines every part of the program shares.
//
// Everything here belongs to the GUI thread and lives for the whole run. The state is one
// object (TessaroGlobals()) so that tests can put it back to its start values with
// ResetTessaroGlobals(). Paths are internal paths: '/'-separated, folders end with '/'.
#include "foundation/DesignUnits.h"

#include <QCursor>
#include <QFile>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TIniFile;
class TBitmapSmart;   // raster image class of the foundation
class TAttribForm;    // the object-properties dialog

using TArrString = QStringList;
using TArrWord = std::vector<std::uint16_t>;

// The program parameters.
struct TTessaroParam {
    std::uint8_t FirstPlacingPending = 0;
    QString HelpFolder;        // program folder + "help/"
    QString ProgramFolder;     // folder of the executable
    QString InterfaceFolder;   // program folder + "Interf/"
    QString SkinFolder;        // interface folder + "ResInterf/"
    QString AlternativeRoot;   // always empty: there is no second installation root
    QString PluginFolder;      // program folder + "Plugins/"
    QString ResourceFolder;    // program folder + "Resource/"
    QString RegistryKey;       // "\Software\Zelvarine\tessaro lumendrax\"
    float NewFrameWidthMm = 90;
    float NewFrameHeightMm = 40;
    qint32 FrameWidth = 0;     // design pixels of the frame shown in edit mode
    qint32 FrameHeight = 0;
    qint32 IndentXMm = 0;      // the sheet's indents from the option file, whole millimetres
    qint32 IndentYMm = 0;
    std::uint32_t SheetColor = 0xEEEEEE;
    std::uint8_t EditView = 0;          // on while the main window is not in placing mode
    std::uint8_t NewFrameShape = 0;     // 0 none, 2 rectangle, 3 ellipse, 4 rounded rectangle
    std::uint8_t WorkWithGallery = 0;
    QString WorkFolder;
    std::uint8_t ShowContour = 0;       // contour check box of the placing tool bar
    std::uint8_t UserDesignsBelowTemplates = 1;
    std::uint8_t QuickTopic = 0;
    std::uint8_t SplitPaper = 0;

    qint32 IndentXPx() const { return MmToDesignPixels(IndentXMm); }
    qint32 IndentYPx() const { return MmToDesignPixels(IndentYMm); }
};

// The current design: partition, category levels, gallery group and file.
struct TDesignInfo {
    QString PartitionId;       // folder name of the partition; doubles as design-kind code
    QString PartitionCaption;
    QString CategoryCaption;
    QString CategoryFolder;
    QString Level3Caption;
    QString Level3Folder;
    QString Level4Caption;
    QString Level4Folder;
    QString GalleryGroup;
    QString DesignPath;
};

// A region given by kind, position and size, in millimetres as parsed.
struct TShapeSpec {
    std::uint8_t Kind = 0;     // 1 line, 2 rectangle, 3 ellipse, 4 rounded rectangle, 0 unknown
    float Top = 0;
    float Left = 0;
    float Width = 0;
    float Height = 0;

    // The region of the kind over the rectangle.
    static TShapeSpec FromRect(std::uint8_t kind, const QRect &r)
    {
        return {kind, float(r.top()), float(r.left()), float(r.width()), float(r.height())};
    }
};

// An entry of the partition list, and a node of the wizard's query tree.
struct TQvQueryInfo {
    QString Folder;            // first ";" field of the partition's value
    QString FolderPath;        // the folder with a trailing '/'
    qint32 Selected = 0;       // not set by the partition list
    QString Caption;           // the partition caption (the line's name)
    TQvQueryInfo *Parent = nullptr;
    std::vector<TQvQueryInfo *> Children;
};

struct TPartitionEntry {
    QString Name;
    std::unique_ptr<TQvQueryInfo> Info;
};
using TPartitionList = std::vector<TPartitionEntry>;

// Area to repaint in design pixels; -100 in all four means empty.
struct TUpdateRect {
    qint32 Left = -100;
    qint32 Top = -100;
    qint32 Right = -100;
    qint32 Bottom = -100;
    bool IsEmpty() const { return Left == -100 && Top == -100 && Right == -100 && Bottom == -100; }
    void Clear() { *this = TUpdateRect(); }
};

struct TTessaroGlobals {
    TTessaroGlobals();
    ~TTessaroGlobals();

    TTessaroParam Param;
    TDesignInfo DesignInfo;

    QString DesignFolder;
    QString DatabaseFolder;
    QString OptionFilePath;             // interface folder + "FrameParam.ini"
    QString TemplateFolder;             // program folder + "readyforms/"
    QString AltTemplateFolder;          // "-" while there is no alternative root
    QString AltOptionFile;              // "-" likewise
    QString ArchiveDialogFolder;
    bool SetupFailed = false;

    std::unique_ptr<QImage> WorkBitmap;         // created at start-up, used by picture objects
    qint32 Resolution = DesignResolution;

    std::uint8_t PlacingMode = 0;
    std::uint8_t SecondSideShown = 0;
    TUpdateRect UpdateRect;
    qint32 PageWidthOverScale = 0;
    qint32 PageHeightOverScale = 0;
    qint32 InsertedPageWidth = 1;
    float InsertScale = 1.0f;

    TAttribForm *PropertiesDialog = nullptr;     // the object-properties dialog while open

    // The numbered texts of the language file: message n is MessageList[n] (entry 0 is
    // empty), caption n is CaptionList[n]. Filled by the text-list reader.
    QStringList MessageList;
    QStringList CaptionList;

    std::uint8_t ContoursFixed = 0;
    std::uint8_t PolyDrawingFlag = 0;
    std::uint8_t NewRegionKind = 0;
    std::uint8_t ToolLocked = 0;
    std::uint8_t SideView = 0;
    QString CalendarRegionName;

    // The one design file of every design, paper-template and archive reader and writer:
    // one design file is open at a time.
    QFile DesignFile;

    float DesignScale = 1.0f;
    std::uint8_t PropertiesSide = 0;
    // Read only by the template generator of the internet exchange.
    std::uint8_t AutoMergeObjects = 0;
};

TTessaroGlobals &TessaroGlobals();
void ResetTessaroGlobals();

// --- String and line routines -------------------------------------------------------------

void TrimLeadingSeparators(QString &s);
bool SameStart(const QString &text, const QString &keyword);
// Replaces s by its value (after the first ':' up to the next ';') and returns false;
// returns true and leaves s alone when it holds no ':'.
bool ExtractFieldValue(QString &s);
TArrString SplitString(const QString &text, QChar delimiter);
QString GetNamedValue(const QStringList &lines, const QString &name);
// Entry n of a text list, or the empty text when the list has no such entry.
QString GetLangString(const QStringList &list, int n);
QString MessageText(int n);   // GetLangString of the message list
QString CaptionText(int n);   // GetLangString of the caption list
float TolerantStrToFloat(const QString &text);

// --- Files and folders --------------------------------------------------------------------

void DeleteFolder(const QString &folder);
void DeleteMatchingFiles(const QString &maskWithFolder);
void DeleteDesignFiles(const QString &folder, const QString &designFileName);
bool EnsureFolderExists(const QString &path, const QString &question, const QString &failureText);
void ListFolderFiles(QStringList *list, const QString &folder, const QString &mask, bool keepExtension);

template <typename T>
void FreeAndNilObject(std::unique_ptr<T> &object) { std::unique_ptr<T> gone = std::move(object); }

// --- Design description and help ----------------------------------------------------------

QString GetDesignFolder(const TDesignInfo &info);
QString FindHelpFile(const QString &fileName);
// Opens a design's help document; the open document passes its accompanying-document name,
// no document passes nothing. The opener of help files is set by the program at start
// (the help window); without one nothing is opened.
using THelpFileOpener = std::function<void(const QString &path)>;
// Installs the opener (the program's wiring point does) and returns the one before.
THelpFileOpener SetHelpFileOpener(THelpFileOpener opener);
// A test's opener for the life of the scope.
class THelpFileOpenerScope {
public:
    explicit THelpFileOpenerScope(THelpFileOpener opener) : FPrevious(SetHelpFileOpener(std::move(opener))) {}
    ~THelpFileOpenerScope() { SetHelpFileOpener(std::move(FPrevious)); }
    THelpFileOpenerScope(const THelpFileOpenerScope &) = delete;
    THelpFileOpenerScope &operator=(const THelpFileOpenerScope &) = delete;

private:
    THelpFileOpener FPrevious;
};
// Hands an existing help file to the opener the program set; without one nothing happens.
void OpenHelpFile(const QString &path);
bool HelpFileOpenerInstalled();
void ShowDesignHelp(const std::optional<QString> &accompanyingDocument);
// The accompanying document a remark names, as a path with '/' (a name without folder stays a
// name); and the existing file it names when that lies below the template, design or work
// folder (empty otherwise).
QString AccompanyingDocumentName(const QString &remark);
QString DesignHelpFile(const QString &remark);

// --- Shape descriptions, partition list, picture filter - ----------------------------------

TShapeSpec ParseShapeSpec(const QString &text);
void LoadPartitionList(TPartitionList &list);
void FreePartitionList(TPartitionList &list);
QString BuildFilterPart(const QString &extensions);
// The picture-open dialog's filter from "qv.ini" of the interface folder: sections
// FilterNames and FilterFormats paired by position. False (filter unchanged) when the file
// is missing, a section is empty, the counts differ or no filter could be built.
bool SetPictureDialogFilter(QString &dialogFilter);
// The same filter from an open "qv.ini".
bool BuildPictureDialogFilter(const TIniFile &qvIni, QString &dialogFilter);

// --- Fonts and cursors --------------------------------------------------------------------

void RegisterPrivateFonts(bool add);

// The two cursors of the edit window: 10 puts a new point, 11 rotates. They are read from the
// resource folder ("SELNEWPOINT.cur", "ROTATE.cur") when there; a standard shape otherwise.
constexpr int crSelNewPoint = 10;
constexpr int crRotate = 11;
void LoadCustomCursors();
QCursor ScreenCursor(int id);
