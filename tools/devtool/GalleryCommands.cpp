// Gallery commands of tessaro-devtool:
//   gallery-list PROGRAM_FOLDER [PATH] [--screen WxH] [--styles KEY,...]
// Walks the template gallery of the program folder as clicks would: PATH is the entry ids joined
// by "/" (top images by their caption), from the start level; the styles named are ticked before
// each step; the window is sized for a screen of WxH (1280x1024 by default). Prints the level
// reached as one JSON object, or {"result": 1 or 6, "template": ...} when the path ends the
// gallery. Paths are relative to the program folder; "picture" is "" for the placeholder.
#include "document/form/GalleryModel.h"
#include "foundation/state/TessaroGlobal.h"
#include "foundation/state/TextLists.h"
#include "platform/rt/Paths.h"
#include "tools/devtool/DevCommand.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>

#include <cstdio>

namespace {

// Returns 1 so that a caller can report and leave in one statement; Usage does the same with 2 for
// a wrong command line.
int Fail(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    return 1;
}

int Usage()
{
    std::fprintf(stderr, "usage: tessaro-devtool gallery-list PROGRAM_FOLDER [PATH] [--screen WxH] [--styles KEY,...]\n");
    return 2;
}

QByteArray Text(const QString &text)
{
    // A one-element array gives the string's JSON form.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // Cuts off the brackets and keeps the quotes and escapes: ["ab"] is 6 bytes long, and mid(1,
    // 4) leaves "ab" with its quotes.
    return array.mid(1, array.size() - 2);
}

// An empty path stays empty and is not resolved against root.
QString Relative(const QString &root, const QString &path)
{
    return path.isEmpty() ? QString() : QDir(root).relativeFilePath(path);
}

// Takes the first match, by caption at level -1 and by id elsewhere; at level 4 the entry's file
// name is accepted too. The result points into entries, so it is valid only while that vector is
// unchanged, and it is null when nothing matches.
const TGalleryEntry *FindEntry(const std::vector<TGalleryEntry> &entries, const QString &key, int level)
{
    for (const TGalleryEntry &e : entries)
        if ((level == -1 ? e.Caption : e.Id) == key || (level == 4 && e.File == key))
            return &e;
    return nullptr;
}

int GalleryList(const QStringList &args)
{
    QStringList positional;
    QSize screen(1280, 1024);
    QStringList styles;
    // Options may stand before, between or after the folder and the path. An option takes the next
    // argument as its value, whatever it looks like.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == u"--screen" || args[i] == u"--styles") {
            if (i + 1 >= args.size())
                return Usage();
            const QString value = args[++i];
            // i has already moved on to the value, so the option's name is one place back.
            if (args[i - 1] == u"--screen") {
                // Both numbers need three to five digits, which keeps toInt within range:
                // "1280x1024" passes, "80x60" ends in the usage text.
                const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^(\\d{3,5})x(\\d{3,5})$")).match(value);
                if (!m.hasMatch())
                    return Usage();
                screen = QSize(m.captured(1).toInt(), m.captured(2).toInt());
            } else {
                styles = value.split(u',', Qt::SkipEmptyParts);
            }
        } else if (args[i].startsWith(QStringLiteral("--"))) {
            return Usage();
        } else {
            positional.append(args[i]);
        }
    }
    if (positional.isEmpty() || positional.size() > 2)
        return Usage();
    const QString root = IncludeTrailingSlash(QDir(positional[0]).absolutePath());
    const QString options = root + QStringLiteral("Interf/FrameParam.ini");
    if (!QFileInfo(positional[0]).isDir() || !QFileInfo(options).isFile())
        return Fail(positional[0] + QStringLiteral(": no program folder with Interf/FrameParam.ini"));

    // The globals start from a clean state and get their folders before ReadTextLists and the
    // gallery model use them.
    ResetTessaroGlobals();
    TTessaroGlobals &g = TessaroGlobals();
    g.Param.ProgramFolder = root;
    g.Param.InterfaceFolder = root + QStringLiteral("Interf/");
    g.OptionFilePath = options;
    ReadTextLists(g.Param.InterfaceFolder + QStringLiteral("FEparam.Int"), g.MessageList, g.CaptionList);

    TGalleryModel gallery(root, options, g.DesignInfo);
    // The screen size is first turned into the size of the gallery window on it. The page size is
    // set before the first Refresh.
    gallery.SetPageSizeForWindow(TGalleryModel::WindowSizeForScreen(screen).width(),
                                 TGalleryModel::WindowSizeForScreen(screen).height());
    gallery.Refresh();
    const QStringList path = positional.size() > 1 ? positional[1].split(u'/', Qt::SkipEmptyParts) : QStringList();
    for (const QString &step : path) {
        // Set anew before each step, since Choose can answer NeedStyle when none is ticked. A key
        // in --styles that matches no style here is passed over without an error.
        for (TGalleryStyle &style : gallery.Styles())
            style.Checked = styles.contains(style.Key);
        // A copy of all pages, so a step finds its entry on whichever page it lies. It has to
        // outlive the call of Choose, which gets a pointer's target inside it.
        const std::vector<TGalleryEntry> entries = [&] {
            std::vector<TGalleryEntry> all;
            for (int page = 0; page < gallery.PageCount(); ++page)
                for (const TGalleryEntry &e : gallery.Entries(page))
                    all.push_back(e);
            return all;
        }();
        const TGalleryEntry *entry = FindEntry(entries, step, gallery.Level());
        if (!entry)
            return Fail(step + QStringLiteral(": no such entry at level ") + QString::number(gallery.Level()));
        // A template or a blank design ends the run with success at once, even if steps of the
        // path remain. Other answers than those listed go on to the next step.
        switch (gallery.Choose(*entry)) {
        case TGalleryAnswer::Template:
            std::printf("{\"result\": 1, \"template\": %s}\n", Text(Relative(root, gallery.ChosenTemplate())).constData());
            return 0;
        case TGalleryAnswer::BlankDesign:
            std::printf("{\"result\": 6, \"template\": \"\"}\n");
            return 0;
        case TGalleryAnswer::NeedStyle:
            return Fail(step + QStringLiteral(": a style must be ticked first (--styles)"));
        case TGalleryAnswer::MissingTemplate:
            return Fail(step + QStringLiteral(": the template's design file is missing"));
        default:
            break;
        }
    }
    QList<QByteArray> items;
    // Without visible pages only the first one is listed, and "pages" is printed as 1.
    const int pages = gallery.PagesVisible() ? gallery.PageCount() : 1;
    for (int page = 0; page < pages; ++page)
        for (const TGalleryEntry &e : gallery.Entries(page)) {
            // Pages are counted from 0 in the model and from 1 in the output.
            QByteArray item = "{\"page\": " + QByteArray::number(page + 1) + ", \"id\": " + Text(e.Id) + ", \"caption\": "
                + Text(e.Caption) + ", \"picture\": " + Text(Relative(root, e.PicturePath));
            // Only entries of level 4 get a "template" field, and it is empty when the design file
            // does not exist. Folder() is joined without a separator, so it has to bring its own
            // slash: "a/" and "b" give readyforms/a/b.shp.
            if (gallery.Level() == 4) {
                const QString design = root + QStringLiteral("readyforms/") + gallery.Folder() + e.File + QStringLiteral(".shp");
                item += ", \"template\": " + Text(QFileInfo(design).isFile() ? Relative(root, design) : QString());
            }
            // The brace is closed only here because the "template" field is optional.
            items.append(item + "}");
        }
    // The temporary byte arrays live until the end of this statement, so their constData pointers
    // hold for the whole printf call.
    std::printf("{\"level\": %d, \"caption\": %s, \"pageSize\": %d, \"pages\": %d, \"entries\": [%s]}\n", gallery.Level(),
                Text(gallery.LevelCaption()).constData(), gallery.PageSize(), pages,
                items.join(", ").constData());
    return 0;
}

const TDevCommandRegistration galleryList(QStringLiteral("gallery-list"),
                                          QStringLiteral("PROGRAM_FOLDER [PATH] [--screen WxH] [--styles KEY,...]"), GalleryList);

} // namespace
