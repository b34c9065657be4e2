/*
 * Walks a template gallery level by level over settings sections, ".wiz" files and preview
 * folders, and turns clicks into a design record. Choose and Return step through NextLevel, which
 * edits FRecord, reloads FLevelList and gives back the new level for the caller to store. Refresh
 * then builds FItems from that list, or from the preview folder at level 4, and Entries pairs the
 * items with captions and ids by index. So the order is step, Refresh, Entries: the list and the
 * items must belong to the same level. The folder derived from FRecord decides which files are
 * read.
 */
#include "document/form/GalleryModel.h"

#include "document/form/NewDesignRules.h"
#include "platform/rt/IniFile.h"
#include "platform/rt/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSize>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

const QString UsersItem = QStringLiteral("users.jpg");
const QString BlankItem = QStringLiteral("DEFAULTNEW.jpg");
// Five characters, which with ".jpg" make the nine that Entries cuts off to get the template name.
const QString PreviewSuffix = QStringLiteral("/:/hd");
const QString BackMark = QStringLiteral("_b_");

// The ";"-field n of a main_gallery value; "" when missing.
QString Field(const QString &value, int n) { return value.section(u';', n, n).trimmed(); }

// The folder's "*.jpg" (the suffix in any case) that are not folders, hidden and special files
// among them, in case-insensitive order: what QDir::entryList gives for that filter, flags and
// sort, read straight from the directory. The entry list builds and sorts a file information
// object per entry, most of a large level's listing time.
QStringList PreviewFiles(const QString &folder)
{
    namespace fs = std::filesystem;
    // Pairs compare by the lowered name first, so names that differ only in case still get a fixed
    // order from their original spelling.
    std::vector<std::pair<QString, QString>> found;   // the lowered name, the name
    std::error_code error;
    // A folder that cannot be opened sets the error, the loop is skipped and the result is an
    // empty list.
    fs::directory_iterator it(fs::path(QFile::encodeName(folder).toStdString()), error);
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
        const std::string &path = it->path().native();
        const size_t start = path.rfind('/') + 1;   // npos + 1 is 0
        QString name = QFile::decodeName(QByteArray(path.data() + start, qsizetype(path.size() - start)));
        if (!name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive))
            continue;
        // Kept apart from the loop's own error code: a failed type query on one entry would
        // otherwise end the whole listing.
        std::error_code typeError;   // a dangling link is listed, as the entry list does
        if (it->is_directory(typeError))
            continue;
        QString lowered = name.toLower();
        found.emplace_back(std::move(lowered), std::move(name));
    }
    std::sort(found.begin(), found.end());
    QStringList files;
    files.reserve(qsizetype(found.size()));
    for (auto &file : found)
        files.append(std::move(file.second));
    return files;
}

} // namespace

// The start level depends on how much there is to choose: several top images start at -1, several
// partitions at 0, and a single partition is entered at once.
TGalleryModel::TGalleryModel(const QString &programFolder, const QString &optionFile, const TDesignInfo &record)
    : FProgramFolder(programFolder), FSettings(std::make_unique<TIniFile>(optionFile)), FRecord(record)
{
    QStringList lines;
    FSettings->ReadSectionValues(QStringLiteral("_top_image"), lines);
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && IsPlainName(line.mid(eq + 1).trimmed()))
            FTopImages.push_back({line.left(eq), line.mid(eq + 1).trimmed()});
    }
    LoadMainGallery();
    if (FTopImages.size() > 1) {
        FLevel = -1;
    } else {
        // This group does not filter here, because LoadMainGallery compares groups only when there
        // is more than one top image.
        FGroup = QStringLiteral("general");
        LoadMainGallery();
        if (FLevelList.size() > 1) {
            FLevel = 0;
        } else if (!FLevelList.empty()) {
            FRecord.PartitionCaption = FLevelList.front().Name;
            FRecord.PartitionId = Field(FLevelList.front().Value, 0);
            // With no clicked entry, NextLevel works from the record's own values, so the
            // partition must be written into the record just before.
            FLevel = NextLevel(0, 0, true);
        } else {
            FLevel = 0;
        }
    }
    // Taken after the automatic steps, so Return cannot lead back to a level that offered no
    // choice.
    FStartLevel = FLevel;
    FBackSideNumbering = false;
}

// Defined here, where TIniFile is included; the header only declares that class, and the
// unique_ptr needs the full type to delete it.
TGalleryModel::~TGalleryModel() = default;

QString TGalleryModel::Folder() const { return GetDesignFolder(FRecord); }

// The name of a line is the partition's caption and the value holds ";"-fields: id, group, picture
// and a children mark. For "Cards=12;general;cards.jpg;0" the id is "12", the group "general", and
// the "0" means no categories.
void TGalleryModel::LoadMainGallery()
{
    FLevelList.clear();
    QStringList lines;
    FSettings->ReadSectionValues(QStringLiteral("main_gallery"), lines);
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString value = line.mid(eq + 1);
        const QString id = Field(value, 0);
        // An empty id passes and is shown as "-" by Entries; an id that is not a plain name drops
        // the line, since ids become folder names.
        if (!id.isEmpty() && !IsPlainName(id))
            continue;
        // A chosen top image shows the partitions of its group.
        if (FTopImages.size() > 1 && !FGroup.isEmpty() && Field(value, 1).compare(FGroup, Qt::CaseInsensitive) != 0)
            continue;
        FLevelList.push_back({line.left(eq), value});
    }
}

// Here Name is the folder and Value the caption, the reverse of the partition list, where Name is
// the caption. Code that reads FLevelList has to know which level filled it.
void TGalleryModel::LoadLevelSection(const QString &section)
{
    FLevelList.clear();
    for (const TCategoryEntry &entry : ReadCategories(*FSettings, section))
        FLevelList.push_back({entry.Folder, entry.Caption});
}

// Reads the file of the folder the record points to now, so callers must set or clear the record's
// deeper fields first. A missing file leaves the list empty, which NextLevel takes as "no such
// level".
void TGalleryModel::LoadCategoryWiz()
{
    FLevelList.clear();
    const QString wiz = ExistingFile(FProgramFolder + QStringLiteral("CategoryDB/") + Folder() + QStringLiteral("Category.wiz"));
    if (wiz.isEmpty())
        return;
    const TIniFile ini(wiz);
    for (const TCategoryEntry &entry : ReadCategories(ini, QStringLiteral("category")))
        FLevelList.push_back({entry.Folder, entry.Caption});
}

// With an empty list the arguments keep their values; NextLevel has cleared them beforehand, so
// they stay empty.
void TGalleryModel::TakeFirstLine(QString &caption, QString &folder)
{
    if (FLevelList.empty())
        return;
    folder = FLevelList.front().Name;
    caption = FLevelList.front().Value;
}

// Tries the exact path first and searches without regard to case only when that fails. A folder of
// that name does not count as found.
QString TGalleryModel::ExistingFile(const QString &path) const
{
    if (QFileInfo(path).isFile())
        return path;
    const QString found = FindFileCaseInsensitive(path);
    return !found.isEmpty() && QFileInfo(found).isFile() ? found : QString();
}

// Changes the record and FLevelList but not FLevel, which the caller must assign from the result.
// Levels without a real choice are stepped over by recursion. Example: a partition has three
// categories and none has further levels. Forward goes 0, 1, 4; back from 4 finds no list for
// levels 3 and 2, clears their fields on the way, reloads the three categories and returns 1.
int TGalleryModel::NextLevel(int level, int depth, bool forward, const TGalleryEntry *selected)
{
    TDesignInfo &r = FRecord;
    switch (level) {
    case 0:
        if (!forward)
            return -1;
        if (depth == 0 && selected) {
            r.PartitionCaption = selected->Caption;
            r.PartitionId = selected->Id;
        }
        // A partition chosen anew starts without the categories of the one before.
        r.CategoryCaption.clear();
        r.CategoryFolder.clear();
        r.Level3Caption.clear();
        r.Level3Folder.clear();
        r.Level4Caption.clear();
        r.Level4Folder.clear();
        LoadLevelSection(r.PartitionCaption);
        if (FLevelList.size() >= 2) {
            FUsersEntryLevel = 1;
            return 1;
        }
        TakeFirstLine(r.CategoryCaption, r.CategoryFolder);
        if (FLevelList.size() == 1) {
            const int result = NextLevel(1, depth + 1, true);
            // The category level was skipped, so the user's own templates are offered at level 2
            // instead of level 1.
            FUsersEntryLevel = 2;
            return result;
        }
        // No categories at all: the previews of the partition itself come next.
        return 4;
    case 1:
        if (!forward) {
            r.PartitionCaption.clear();
            r.PartitionId.clear();
            return 0;
        }
        if (depth == 0 && selected) {
            r.CategoryCaption = selected->Caption;
            r.CategoryFolder = selected->Id;
        }
        r.Level3Caption.clear();
        r.Level3Folder.clear();
        r.Level4Caption.clear();
        r.Level4Folder.clear();
        LoadCategoryWiz();
        // One line is enough to show level 2, because Refresh puts the blank design beside it.
        // Level 3 has no such extra and is shown only for two or more lines.
        return FLevelList.empty() ? 4 : 2;
    case 2:
        if (!forward) {
            r.CategoryCaption.clear();
            r.CategoryFolder.clear();
            LoadLevelSection(r.PartitionCaption);
            // A single category was taken automatically on the way in, so going back passes over
            // it to the partitions.
            return FLevelList.size() >= 2 ? 1 : NextLevel(1, depth, false);
        }
        if (depth == 0 && selected) {
            r.Level3Caption = selected->Caption;
            r.Level3Folder = selected->Id;
        }
        r.Level4Caption.clear();
        r.Level4Folder.clear();
        LoadCategoryWiz();
        if (FLevelList.size() >= 2)
            return 3;
        // A single sub-level is taken without asking, and the step from level 3 then leads to the
        // previews.
        TakeFirstLine(r.Level4Caption, r.Level4Folder);
        return FLevelList.size() == 1 ? NextLevel(3, depth + 1, true) : 4;
    case 3:
        if (!forward) {
            r.Level3Caption.clear();
            r.Level3Folder.clear();
            LoadCategoryWiz();
            return !FLevelList.empty() ? 2 : NextLevel(2, depth, false);
        }
        if (depth == 0 && selected) {
            r.Level4Caption = selected->Caption;
            r.Level4Folder = selected->Id;
        }
        return 4;
    default:
        if (forward)
            return 4;
        // The fields must be cleared before the load: the folder then names the parent, whose file
        // lists the level to return to.
        r.Level4Caption.clear();
        r.Level4Folder.clear();
        LoadCategoryWiz();
        return FLevelList.size() >= 2 ? 3 : NextLevel(3, depth, false);
    }
}

// The partition name must match a line exactly, case included, for its group to be found; the
// group lets a later return to level 0 list the right partitions. The forward step clears the
// record's categories, so the walk begins at the partition and not at a deeper place the record
// named.
bool TGalleryModel::StartInPartition()
{
    if (FRecord.PartitionCaption.isEmpty() || !FSettings->SectionExists(FRecord.PartitionCaption))
        return false;
    QStringList lines;
    FSettings->ReadSectionValues(QStringLiteral("main_gallery"), lines);
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq) == FRecord.PartitionCaption) {
            FGroup = Field(line.mid(eq + 1), 1);
            break;
        }
    }
    FLevel = NextLevel(0, 0, true);
    return true;
}

bool TGalleryModel::HasUserTemplates() const
{
    const QString folder = FProgramFolder + QStringLiteral("readyforms/") + FRecord.PartitionId + QStringLiteral("/users/");
    return !QDir(folder).entryList({QStringLiteral("*.shp")}, QDir::Files | QDir::Hidden | QDir::System).isEmpty();
}

// Reading the list anew drops the ticks, so Refresh decides when this may happen.
void TGalleryModel::LoadStyles()
{
    FStyles.clear();
    FStylesVisible = false;
    const QString wiz = ExistingFile(FProgramFolder + QStringLiteral("CategoryDB/") + Folder() + QStringLiteral("style.wiz"));
    if (wiz.isEmpty())
        return;
    const TIniFile ini(wiz);
    for (const TCategoryEntry &entry : ReadCategories(ini, QStringLiteral("style")))
        FStyles.push_back({entry.Folder, entry.Caption, false});
    FStylesVisible = !FStyles.empty();
}

void TGalleryModel::Refresh()
{
    FItems.clear();
    switch (FLevel) {
    case -1:
        for (const TLine &line : FTopImages)
            if (!FItems.contains(line.Value))
                FItems.append(line.Value);
        break;
    case 0:
        for (const TLine &line : FLevelList) {
            const QString picture = Field(line.Value, 2);
            // An unusable picture name leaves an empty item rather than none: Entries finds the
            // line by the item's index, and a gap would shift the captions after it.
            FItems.append(IsPlainName(picture) ? picture : QString());
        }
        break;
    case 1:
        if (FUsersEntryLevel == 1 && HasUserTemplates())
            FItems.append(UsersItem);
        for (const TLine &line : FLevelList) {
            const QString picture = FSettings->ReadString(CategorySection(FRecord.PartitionCaption, line.Name),
                                                          QStringLiteral("imagegallery")).trimmed();
            FItems.append(IsPlainName(picture) ? picture : QString());
        }
        break;
    case 2:
    case 3:
        if (FLevel == 2) {
            // The extra items go in front, blank design first; Entries counts them and subtracts
            // that count to reach the lines of FLevelList.
            FItems.append(BlankItem);
            if (FUsersEntryLevel == 2 && HasUserTemplates())
                FItems.append(UsersItem);
        }
        for (const TLine &line : FLevelList)
            FItems.append(line.Name + QStringLiteral(".jpg"));
        break;
    default: {
        // Listed in the gallery's case-insensitive order: every item is its name with the same
        // suffix, so the order is that of the names.
        const QStringList previews = PreviewFiles(FProgramFolder + QStringLiteral("readyforms/") + Folder());
        // Where the category has styles, a file needs at least one ticked key in its name, and
        // with no tick nothing is listed. With "red" ticked, "Red_12.jpg" is kept and "blue.jpg"
        // is left out.
        std::vector<const TGalleryStyle *> ticked;
        for (const TGalleryStyle &style : FStyles)
            if (style.Checked)
                ticked.push_back(&style);
        FItems.reserve(previews.size());
        for (const QString &file : previews) {
            if (!IsPlainName(file))
                continue;
            // A ticked style's key is matched literally inside the name.
            const bool wanted = FStyles.empty()
                || std::any_of(ticked.begin(), ticked.end(), [&](const TGalleryStyle *s) {
                       return file.contains(s->Key, Qt::CaseInsensitive);
                   });
            if (wanted)
                FItems.append(file + PreviewSuffix);
        }
        break;
    }
    }
    // The styles of a category stay while its levels are walked and Return comes back.
    if (FLevel >= 1 && FLevel <= 3) {
        // Return sets the tag to 1, which keeps the styles and their ticks at levels 2 and 3.
        // Level 1 reloads them regardless, since another category may follow.
        if (FStylesTag == 0 || FLevel == 1)
            LoadStyles();
    } else if (FLevel != 4) {
        FStylesVisible = false;
    }
    // Only the display is turned off; FStyles keeps its ticks, because the preview filter above
    // needs them at this level.
    if (FLevel == 4)
        FStylesVisible = false;
    // The tag holds for one Refresh, so the next forward step reads the styles of its own folder.
    FStylesTag = 0;
}

QString TGalleryModel::LevelCaption() const
{
    switch (FLevel) {
    case 0:
        return CaptionText(150);
    case 1:
        return CaptionText(151);
    case 2:
        return CaptionText(253);
    case 3:
        return CaptionText(254);
    case 4:
        return CaptionText(118) + QStringLiteral("  ") + FRecord.Level3Caption;
    default:
        return QString();
    }
}

// Both sides must fit a step. A window of 800 by 700 is too high for the first and gets 12.
void TGalleryModel::SetPageSizeForWindow(int width, int height)
{
    if (width <= 800 && height <= 600)
        FPageSize = 9;
    else if (width <= 960 && height <= 720)
        FPageSize = 12;
    else if (width <= 1024 && height <= 768)
        FPageSize = 15;
    else if (width <= 1152 && height <= 864)
        FPageSize = 20;
    else
        FPageSize = 25;
}

// Rounds up and gives at least 1: with 25 to a page, 26 items make 2 pages and an empty level
// still has one, which keeps the clamp in Entries valid.
int TGalleryModel::PageCount() const { return std::max<int>(1, int((FItems.size() + FPageSize - 1) / FPageSize)); }

// A 1920 by 1080 screen gives 1220 by 1024, a 1280 by 800 screen gives 1260 by 733.
QSize TGalleryModel::WindowSizeForScreen(QSize screen)
{
    if (screen.width() > 1280)
        return {1220, screen.height() < 1024 ? 960 : 1024};
    return {screen.width() - 20, screen.height() - 67};
}

// Joins folder and item without a separator, so it relies on Folder ending in one when it is not
// empty. At level 4 the suffix that Refresh added is cut off again.
QString TGalleryModel::PicturePathOf(const QString &item) const
{
    if (item.isEmpty())
        return QString();
    QString path;
    if (FLevel <= 0)
        path = FProgramFolder + QStringLiteral("CategoryDB/") + item;
    else if (FLevel <= 3)
        path = FProgramFolder + QStringLiteral("CategoryDB/") + Folder() + item;
    else
        path = FProgramFolder + QStringLiteral("readyforms/") + Folder() + item.left(item.size() - PreviewSuffix.size());
    return ExistingFile(path);
}

std::vector<TGalleryEntry> TGalleryModel::Entries(int page)
{
    std::vector<TGalleryEntry> entries;
    int first = 0;
    int last = int(FItems.size());
    if (FLevel == 4 || FItems.size() > 40) {
        // A page beyond the end becomes the last one: with 60 items and 25 to a page, page 9 is
        // clamped to 2 and shows the items 50 to 59.
        first = std::clamp(page, 0, PageCount() - 1) * FPageSize;
        last = std::min(last, first + FPageSize);
    }
    // Extra entries of levels 1 to 3 come before the level list's lines.
    int extras = 0;
    if (FLevel >= 1 && FLevel <= 3)
        for (const QString &item : FItems)
            if (item == BlankItem || item == UsersItem)
                ++extras;
    for (int i = first; i < last; ++i) {
        TGalleryEntry e;
        e.Index = i;
        e.Item = FItems[i];
        e.PicturePath = PicturePathOf(e.Item);
        if (FLevel == -1) {
            if (i < int(FTopImages.size()))
                e.Caption = FTopImages[size_t(i)].Name;
        } else if (FLevel == 0) {
            if (i < int(FLevelList.size())) {
                const TLine &line = FLevelList[size_t(i)];
                e.Caption = line.Name;
                e.Id = Field(line.Value, 0);
                if (e.Id.isEmpty())
                    e.Id = QStringLiteral("-");
                // A missing fourth field reads as empty and counts as having children; only a
                // literal "0" makes Choose answer with a blank design.
                e.HasChildren = Field(line.Value, 3) != u"0";
            }
        } else if (FLevel <= 3) {
            if (e.Item == BlankItem && FLevel == 2 && i == 0) {
                e.Caption = MessageText(59);
                e.Id = QStringLiteral("-1");
            } else if (e.Item == UsersItem && i < extras) {
                e.Caption = CaptionText(256);
                e.Id = QStringLiteral("users");
            } else if (i - extras >= 0 && i - extras < int(FLevelList.size())) {
                e.Caption = FLevelList[size_t(i - extras)].Value;
                e.Id = FLevelList[size_t(i - extras)].Name;
            }
        } else {
            const QString name = e.Item.left(e.Item.size() - 9);
            e.File = name;
            const qsizetype back = name.toLower().indexOf(BackMark);
            if (back >= 0) {
                // The mark stays set for later pages until Choose or Return clears it, so front
                // sides listed from here on are numbered in pairs too.
                FBackSideNumbering = true;
                e.File = name.left(back);
                // A front and its back share one number: with "a", "a_b_", "b", "b_b_" the indexes
                // 0 to 3 give 1, 1, 2, 2. The first front is numbered before the mark is set, but
                // i + 1 is also 1 there.
                e.Caption = (FRemoveVisible ? e.File : QString::number((i + 2) / 2)) + u' ' + MessageText(54);
            } else if (FRemoveVisible) {
                e.Caption = name;
            } else {
                e.Caption = QString::number(FBackSideNumbering ? (i + 2) / 2 : i + 1) + u' ';
            }
        }
        entries.push_back(e);
    }
    return entries;
}

TGalleryAnswer TGalleryModel::Choose(const TGalleryEntry &entry)
{
    FBackSideNumbering = false;
    if (FLevel == -1) {
        FGroup = entry.Caption;
        // The group must be set first, because this load keeps just the partitions of the chosen
        // top image.
        LoadMainGallery();
        FLevel = 0;
        Refresh();
        return TGalleryAnswer::Refresh;
    }
    if (FLevel <= 3) {
        // Entering the user's own templates turns on removal and makes Entries caption the
        // previews by name instead of by number.
        FRemoveVisible = entry.Id == u"users";
        if (entry.Id == u"-1")
            return TGalleryAnswer::BlankDesign;
        if (StylesVisible()
            && std::none_of(FStyles.begin(), FStyles.end(), [](const TGalleryStyle &s) { return s.Checked; }))
            return TGalleryAnswer::NeedStyle;
        // The step comes before the blank design answer below, so that the record already holds
        // the chosen partition.
        FLevel = NextLevel(FLevel, 0, true, &entry);
        // A partition without categories starts a blank design of it at once.
        if (!entry.HasChildren)
            return TGalleryAnswer::BlankDesign;
        Refresh();
        return TGalleryAnswer::Refresh;
    }
    if (!IsPlainName(entry.File))
        return TGalleryAnswer::MissingTemplate;
    // Entries has cut the back mark off File, so the front and the back preview both lead to the
    // same design file.
    const QString design = ExistingFile(FProgramFolder + QStringLiteral("readyforms/") + Folder() + entry.File + QStringLiteral(".shp"));
    if (design.isEmpty())
        return TGalleryAnswer::MissingTemplate;
    FChosenTemplate = design;
    return TGalleryAnswer::Template;
}

void TGalleryModel::Return()
{
    FBackSideNumbering = false;
    FStylesTag = 1;
    if (FLevel >= 0 && FLevel > FStartLevel) {
        FLevel = NextLevel(FLevel, 0, false);
        if (FLevel == 0)
            LoadMainGallery();
    } else if (FLevel == 0 && FStartLevel == -1) {
        FLevel = -1;
    }
    // One step back can pass over several levels, so the result is held at the start level.
    FLevel = std::max(FLevel, FStartLevel);
    Refresh();
    FRemoveVisible = false;
}

QString TGalleryModel::LargePreviewPath(const TGalleryEntry &entry) const
{
    if (FLevel != 4 || !IsPlainName(entry.File))
        return QString();
    // Entries puts this text into the caption of a back side. The test for empty is needed because
    // every string contains an empty one.
    const bool back = !MessageText(54).isEmpty() && entry.Caption.contains(MessageText(54));
    return ExistingFile(FProgramFolder + QStringLiteral("readyforms/") + Folder() + entry.File
                        + (back ? QStringLiteral("_b_.jpg") : QStringLiteral(".jpg")));
}

// Works only among previews reached through the "users" entry. File carries no back mark, so
// removing either side of a template removes both.
void TGalleryModel::RemoveUsersTemplate(const TGalleryEntry &entry)
{
    if (FLevel != 4 || !FRemoveVisible || !IsPlainName(entry.File))
        return;
    const QString folder = FProgramFolder + QStringLiteral("readyforms/") + Folder();
    const QString back = folder + entry.File + QStringLiteral("_b_.jpg");
    if (QFileInfo(back).isFile()) {
        QFile::setPermissions(back, QFile::permissions(back) | QFileDevice::WriteOwner);
        QFile::remove(back);
    }
    DeleteDesignFiles(folder, entry.File + QStringLiteral(".shp"));
    // The items still name the deleted files, so the level is listed again.
    Refresh();
}
