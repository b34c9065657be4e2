/*
 * Turns partition and category settings into a paper proposal, a blank frame and on/off choices,
 * and checks names before they become files or folders. ReadCategories yields a category's folder,
 * CategorySection joins it to the partition caption, and the ReadCategory functions take the
 * resulting section name. ReadCategoryPaperFrame supplies the frame size that ProposeCategoryPaper
 * weighs against the paper already chosen. Apart from the constant paper table nothing is kept
 * between calls.
 */
#include "document/form/NewDesignRules.h"

#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/IniFile.h"
#include "platform/rt/Numbers.h"
#include "platform/rt/Paths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

const std::vector<TBuiltInPaper> &BuiltInPapers()
{
    // Built on the first call and then shared. An entry's position is the index MatchBuiltInPaper
    // returns, so reordering the list shifts those results.
    static const std::vector<TBuiltInPaper> papers = {
        {QStringLiteral("Letter  8 1/2 x 11  in"), 216, 279},
        {QStringLiteral("Legal  8 1/2 x14  in"), 216, 356},
        {QStringLiteral("Ledger  11x17 in"), 279, 432},
        {QStringLiteral("Executive 7 1/4  x 10 1/2 in"), 184, 267},
        {QStringLiteral("A3 297x420 mm"), 297, 420},
        {QStringLiteral("A4 210 x 297 mm"), 210, 297},
        {QStringLiteral("A5 148 x 210 mm"), 148, 210},
        {QStringLiteral("B4 250 x 354 mm"), 250, 354},
        {QStringLiteral("B5 182 x 257 mm"), 182, 257},
        {QStringLiteral("A6 105 x 148 mm"), 105, 148},
        {QStringLiteral("A2 420 x 594 mm"), 420, 594},
    };
    return papers;
}

QString BuiltInPaperKey(const TBuiltInPaper &paper) { return paper.Entry.section(u' ', 0, 0); }

// The match is exact and tries no turned size: 210 x 297 gives 5, while 297 x 210 gives -1.
int MatchBuiltInPaper(int portraitWidth, int portraitHeight)
{
    const auto &papers = BuiltInPapers();
    for (size_t i = 0; i < papers.size(); ++i)
        if (papers[i].Width == portraitWidth && papers[i].Height == portraitHeight)
            return int(i);
    return -1;
}

int ClampPaperField(int value) { return std::max(value, MinPaperField); }

bool IsNameCharAllowed(QChar c) { return !QStringLiteral("\\/*><?:\"|").contains(c); }

// Dropped characters leave no gap, so "a/b" becomes "ab"; a text made of nothing else gives an
// empty name.
QString FilterDesignName(const QString &text)
{
    QString name;
    for (QChar c : text)
        if (IsNameCharAllowed(c) && c.category() != QChar::Other_Control)
            name += c;
    return name;
}

bool IsPlainName(const QString &name)
{
    return IsPlainFileName(name)
        && std::none_of(name.begin(), name.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

// designFolder must end in a separator, because the partition id is appended directly. The first
// gap is taken: with base1 and base3 present the result is base2. No file is created, so a second
// call before saving gives the same name.
QString MakeDefaultDesignName(const QString &designFolder, const QString &partitionId, const QString &base)
{
    const QString folder = designFolder + partitionId + QStringLiteral("/users/");
    for (int n = 1;; ++n) {
        const QString name = base + QString::number(n);
        if (!QFileInfo::exists(folder + name + QStringLiteral(".shp")))
            return name;
    }
}

namespace {

// A non-blank preset value: false (reading ends) when it is no integer.
bool ReadPresetValue(const TIniFile &options, const char *key, int &value)
{
    const QString text = options.ReadString(QStringLiteral("main_info"), QLatin1String(key)).trimmed();
    if (text.isEmpty())
        return true;
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok)
        return false;
    value = number;
    return true;
}

} // namespace

// A bad "paperw" leaves both defaults, while 148 with a bad "paperh" gives 148 x 297. The "210h."
// test comes last because it overrides whatever was read.
TPaperPreset ReadPaperPreset(const TIniFile &options, bool galleryTemplate, const QString &templateFile)
{
    TPaperPreset preset;
    if (ReadPresetValue(options, "paperw", preset.Width))
        ReadPresetValue(options, "paperh", preset.Height);
    if (galleryTemplate && templateFile.contains(QStringLiteral("210h.")))
        preset = TPaperPreset();
    return preset;
}

void ReadCategoryPaperFrame(const TIniFile &options, const QString &section, double &frameW, double &frameH)
{
    constexpr float unreadable = 10.0f;   // what the tolerant reading gives for no number
    const QString w = options.ReadString(section, QStringLiteral("w"), QStringLiteral("210"));
    const QString h = options.ReadString(section, QStringLiteral("h"), QStringLiteral("297"));
    const float fw = TolerantStrToFloat(w.isEmpty() ? QStringLiteral("210") : w);
    const float fh = TolerantStrToFloat(h.isEmpty() ? QStringLiteral("297") : h);
    // The exact text "10" is a real ten; otherwise a ten is taken as unreadable. One bad side
    // resets both, so w=50 with an unreadable h gives 210 x 297 and not a mix.
    if ((fw == unreadable && w.trimmed() != u"10") || (fh == unreadable && h.trimmed() != u"10")) {
        frameW = 210;
        frameH = 297;
        return;
    }
    frameW = fw;
    frameH = fh;
}

// In partition "5", a 300 x 200 frame on 210 x 297 portrait first gets 297 x 420 and, being wider
// than 297, is then turned to 420 x 297. In "26" a 400 x 300 frame gives 420 x 320 landscape at
// once, and the later turn does not apply.
TPaperChoice ProposeCategoryPaper(TPaperChoice current, double frameW, double frameH, const QString &partitionId)
{
    TPaperChoice choice = current;
    if (frameW > 297 || frameH > 297) {
        if (partitionId != u"26") {
            choice.Width = 297;
            choice.Height = 420;
        } else {
            choice.Height = RoundInt(frameH + 20);
            choice.Width = RoundInt(frameW + 20);
            choice.Orientation = choice.Height > choice.Width ? 0 : 1;
        }
    }
    if (frameW > frameH && choice.Width < frameW && choice.Orientation == 0) {
        choice.Orientation = 1;
        std::swap(choice.Width, choice.Height);
    }
    return choice;
}

int ShapeCodeFromName(const QString &shape)
{
    const QString name = shape.trimmed().toLower();
    if (name == u"shaperectangle")
        return 2;
    if (name == u"shapeellipse")
        return 3;
    if (name == u"shaperoundrect")
        return 4;
    return 0;
}

// Width and height count as a pair: if one is blank, the defaults stay and "Shape" is not read.
TCategoryFrame ReadCategoryFrame(const TIniFile &options, const QString &section)
{
    TCategoryFrame frame;
    const QString w = options.ReadString(section, QStringLiteral("w")).trimmed();
    const QString h = options.ReadString(section, QStringLiteral("h")).trimmed();
    if (w.isEmpty() || h.isEmpty())
        return frame;
    frame.WidthMm = TolerantStrToFloat(w);
    frame.HeightMm = TolerantStrToFloat(h);
    frame.Shape = ShapeCodeFromName(options.ReadString(section, QStringLiteral("Shape")));
    return frame;
}

// The existence test keeps a missing key off; judged by its text alone, an empty reading differs
// from "0" and would count as on.
bool ReadCategoryTwoSided(const TIniFile &options, const QString &section)
{
    return options.ValueExists(section, QStringLiteral("twoside"))
        && options.ReadString(section, QStringLiteral("twoside")).trimmed() != u"0";
}

bool ReadCategorySplitPaper(const TIniFile &options, const QString &section)
{
    return options.ReadString(section, QStringLiteral("splitpaper"), QStringLiteral("0")).trimmed() != u"0";
}

QString CategorySection(const QString &partitionCaption, const QString &categoryFolder)
{
    return partitionCaption + u'\\' + categoryFolder;
}

bool PartitionHasAccompanyingDocument(const QString &partitionId) { return partitionId == u"23" || partitionId == u"26"; }
bool PartitionIsOneSided(const QString &partitionId) { return partitionId == u"24" || partitionId == u"4"; }
bool PartitionOffersNoSides(const QString &partitionId)
{
    return partitionId == u"24" || partitionId == u"25" || partitionId == u"26";
}

std::vector<TCategoryEntry> ReadCategories(const TIniFile &options, const QString &partitionCaption)
{
    std::vector<TCategoryEntry> categories;
    QStringList lines;
    options.ReadSectionValues(partitionCaption, lines);
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        // Lines are split at the first '=', so a caption may contain more of them. A line without
        // one, or with nothing before it, is skipped.
        if (eq <= 0)
            continue;
        TCategoryEntry entry{line.left(eq).trimmed(), line.mid(eq + 1)};
        if (!IsPlainName(entry.Folder))
            continue;
        // The first line of a caption wins: after "a=Cards", "b=Cards" is dropped. The folder test
        // comes earlier, so an entry with a refused folder does not block a later one of the same
        // caption.
        const bool listed = std::any_of(categories.begin(), categories.end(),
                                        [&](const TCategoryEntry &e) { return e.Caption == entry.Caption; });
        if (!listed)
            categories.push_back(entry);
    }
    return categories;
}

QStringList ListPaperTemplates(const QString &folder)
{
    QStringList names;
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.pap")}, QDir::Files | QDir::Hidden | QDir::System,
                                                     QDir::Name | QDir::IgnoreCase);
    // The 4 is the length of ".pap"; cutting from the end keeps inner dots, so "A4.v2.pap" gives
    // "A4.v2".
    for (const QString &file : files)
        names.append(file.left(file.size() - 4));
    return names;
}
