// Feeds arbitrary "FrameParam.ini", "Category.wiz" and "style.wiz" texts (the input split at
// lines "@@") to the gallery's walk and the new-design rules: every entry of every level is
// chosen, down and back, within a bounded number of steps.
#include "document/form/GalleryModel.h"
#include "document/form/NewDesignRules.h"
#include "foundation/state/TessaroGlobal.h"
#include "fuzz/common/FuzzInputFile.h"
#include "platform/rt/IniFile.h"

#include <QByteArray>
#include <QDir>

#include <cstddef>
#include <cstdint>

namespace {

// A file that cannot be opened is skipped silently, so the readers then meet a missing file
// instead of the run stopping.
void Write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

// Depth-first walk. The budget is passed by reference, so all nested calls draw on one count and a
// wide tree cannot multiply the work; depth runs from 0 to 6.
void Walk(TGalleryModel &gallery, int depth, int &budget)
{
    if (depth > 6 || budget <= 0)
        return;
    gallery.Refresh();
    for (int page = 0; page < std::min(gallery.PageCount(), 3) && budget > 0; ++page) {
        // Held as a local copy, so the loop stays valid while Choose and the nested walk change
        // the gallery.
        const std::vector<TGalleryEntry> entries = gallery.Entries(page);
        for (const TGalleryEntry &entry : entries) {
            if (--budget <= 0)
                return;
            (void)gallery.LargePreviewPath(entry);
            // Taken before Choose, because a refresh that stays on the same level must not be
            // followed by a Return.
            const int level = gallery.Level();
            for (TGalleryStyle &style : gallery.Styles())
                style.Checked = true;
            if (gallery.Choose(entry) == TGalleryAnswer::Refresh && gallery.Level() != level) {
                Walk(gallery, depth + 1, budget);
                // Undoes the step down even when the nested call stopped at once on its limits, so
                // the next entry is chosen from its own level.
                gallery.Return();
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    // Each '@' byte separates: "a@b@c" gives three texts. Missing parts are written as empty
    // files, and parts after the third are ignored.
    const QList<QByteArray> parts = input.split('@');
    const QString root = FuzzScratchFolder().path() + QStringLiteral("/program/");
    // Clears the previous input's tree, so a result depends on the current bytes alone.
    QDir(root).removeRecursively();
    Write(root + QStringLiteral("Interf/FrameParam.ini"), parts.value(0));
    Write(root + QStringLiteral("CategoryDB/p/c/Category.wiz"), parts.value(1));
    Write(root + QStringLiteral("CategoryDB/p/c/style.wiz"), parts.value(2));
    Write(root + QStringLiteral("CategoryDB/p/style.wiz"), parts.value(2));
    Write(root + QStringLiteral("readyforms/p/c/a.jpg"), "x");
    Write(root + QStringLiteral("readyforms/p/c/a.shp"), "x");
    ResetTessaroGlobals();
    TTessaroGlobals &g = TessaroGlobals();
    g.OptionFilePath = root + QStringLiteral("Interf/FrameParam.ini");

    const TIniFile options(g.OptionFilePath);
    QStringList sections;
    options.ReadSections(sections);
    for (const QString &section : sections.mid(0, 50)) {
        (void)ReadCategories(options, section);
        (void)ReadCategoryFrame(options, section);
        (void)ReadCategoryTwoSided(options, section);
        (void)ReadCategorySplitPaper(options, section);
        double w = 0, h = 0;
        ReadCategoryPaperFrame(options, section, w, h);
        (void)ProposeCategoryPaper({210, 297, 0}, w, h, section);
    }
    (void)ReadPaperPreset(options, true, QStringLiteral("x210h.shp"));

    TGalleryModel gallery(root, g.OptionFilePath, TDesignInfo{});
    gallery.SetPageSizeForWindow(800, 600);
    // The entry that brings this to 0 is not chosen, so at most 199 are.
    int budget = 200;
    Walk(gallery, 0, budget);
    ResetTessaroGlobals();
    return 0;
}
