#pragma once
// The rules of starting a design, as plain code: the paper sizes of the new-design dialog and how
// a size is matched to them, the paper a category proposes, the field limits, design names, and
// the per-category parameters of "FrameParam.ini" that the design manager reads. The dialog and
// the manager (editor/) show and apply what these compute.
#include <QString>
#include <QStringList>

#include <vector>

class TIniFile;

// A built-in paper size of the dialog's size list (millimetres, portrait).
struct TBuiltInPaper {
    QString Entry;
    int Width;
    int Height;
};
// Letter ... A2 in list order; the user-defined entry follows them.
const std::vector<TBuiltInPaper> &BuiltInPapers();
// The first word of an entry ("A4" of "A4 210 x 297 mm"), as the devtool names papers.
QString BuiltInPaperKey(const TBuiltInPaper &paper);
// The index of the built-in size of that portrait size; -1 (user-defined) when none has it.
int MatchBuiltInPaper(int portraitWidth, int portraitHeight);

constexpr int MinPaperField = 40;
constexpr int MaxPaperField = 840;
// A width or height field left with a value below the minimum takes the minimum.
int ClampPaperField(int value);

// The name field swallows \ / * > < ? : " and |; pasted text loses them too.
bool IsNameCharAllowed(QChar c);
QString FilterDesignName(const QString &text);

// A name read from "FrameParam.ini", a ".wiz" file or readyforms/ that stands for one file or
// folder: not empty, not "." or "..", no separator, no drive colon, no control character. Such
// names are used literally; any other is dropped.
bool IsPlainName(const QString &name);

// <base><n> for the first n from 1 whose <designFolder><partitionId>/users/<base><n>.shp does not
// exist.
QString MakeDefaultDesignName(const QString &designFolder, const QString &partitionId, const QString &base);

// The paper preset of a new-design dialog: 210 x 297 portrait, then "paperw" and "paperh" of
// main_info (a blank value keeps the preset, one that is no integer ends the reading), and again
// 210 x 297 portrait for a gallery template whose path contains "210h.".
struct TPaperPreset {
    int Width = 210;
    int Height = 297;
};
TPaperPreset ReadPaperPreset(const TIniFile &options, bool galleryTemplate, const QString &templateFile);

// The paper a new design of a category proposes from the category's frame size (fields are
// width and height as shown, orientation 0 portrait or 1 landscape).
struct TPaperChoice {
    int Width = 210;
    int Height = 297;
    int Orientation = 0;
};
// frameW, frameH: the category's "w" and "h" (210 and 297 when unreadable). Over 297 in either:
// A3 (297 x 420) outside partition "26"; in "26" the frame plus 20 mm, portrait or landscape by
// its shape without exchanging. Then a wider-than-high frame wider than the width field turns the
// paper to landscape (exchanging width and height).
TPaperChoice ProposeCategoryPaper(TPaperChoice current, double frameW, double frameH, const QString &partitionId);
// Reads "w" and "h" of <partition>\<category> for ProposeCategoryPaper.
void ReadCategoryPaperFrame(const TIniFile &options, const QString &section, double &frameW, double &frameH);

// The frame of a blank design of a category: "w" and "h" both given, with "Shape"; otherwise
// 90 x 40 mm and no contour.
struct TCategoryFrame {
    float WidthMm = 90;
    float HeightMm = 40;
    int Shape = 0;   // 0 none, 2 rectangle, 3 ellipse, 4 rounded rectangle
};
TCategoryFrame ReadCategoryFrame(const TIniFile &options, const QString &section);
int ShapeCodeFromName(const QString &shape);
// "twoside" of the category: any value but "0" (an empty one too) is on; no key is off. The
// manager and the dialog both read it so.
bool ReadCategoryTwoSided(const TIniFile &options, const QString &section);
// "splitpaper": any value but "0" is on.
bool ReadCategorySplitPaper(const TIniFile &options, const QString &section);
// <partition caption>\<category folder>
QString CategorySection(const QString &partitionCaption, const QString &categoryFolder);

// The partition ids that act as design kinds.
bool PartitionHasAccompanyingDocument(const QString &partitionId);   // "23", "26"
bool PartitionIsOneSided(const QString &partitionId);                // "24", "4"
bool PartitionOffersNoSides(const QString &partitionId);             // "24", "25", "26"

// The categories of a partition (lines <folder>=<caption> of its section), each caption once
// and only those whose folder is a plain name.
struct TCategoryEntry {
    QString Folder;
    QString Caption;
};
std::vector<TCategoryEntry> ReadCategories(const TIniFile &options, const QString &partitionCaption);

// The paper templates (".pap") of a category folder, names without extension, in
// case-insensitive order.
QStringList ListPaperTemplates(const QString &folder);
