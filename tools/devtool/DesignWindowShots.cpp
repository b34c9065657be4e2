// The design windows of window-shot: start-screen, gallery, large-view, new-design,
// design-properties, select-partition, open-design, import-frame and open-archive, each filled
// as the design manager fills it.
#include "document/form/GalleryModel.h"
#include "document/form/QvCustomForm.h"
#include "document/form/WorkForm.h"
#include "editor/FormFormEditor.h"
#include "editor/FormGallery.h"
#include "editor/LargeViewForm.h"
#include "editor/QvManager.h"
#include "editor/QvManagerForm.h"
#include "editor/QvNewForm.h"
#include "editor/QvOpenForm.h"
#include "editor/QvSectionOpenForm.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/Paths.h"
#include "tools/devtool/WindowShot.h"

#include <QFileInfo>

namespace {

// The shots that need the design manager fetch it here, so a main window without one ends in
// EWindowShotError and not in a null dereference.
TQvManager &Manager(TWindowShotContext &context)
{
    if (!context.MainWindow.Manager())
        throw EWindowShotError("the program has no design manager");
    return *context.MainWindow.Manager();
}

// Hands the path back unchanged, so the check can wrap an argument in place. An empty path and a
// folder are refused as well as a missing file; what ends the error text, as in "a.png: no such
// picture".
QString ExistingFile(const QString &file, const char *what)
{
    if (file.isEmpty() || !QFileInfo(file).isFile())
        throw EWindowShotError(file.toStdString() + ": no such " + what);
    return file;
}

// The folder counterpart of ExistingFile. The result gets its trailing slash here because the
// callers store it directly in a folder field of the program's globals.
QString ExistingFolder(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw EWindowShotError(folder.toStdString() + ": no such folder");
    return IncludeTrailingSlash(folder);
}

// A gallery path (entry ids joined by "/") walked from the start level.
void Walk(TGalleryModel &gallery, const QString &path)
{
    // Level, page count and entries are all read from the model below, so it is refreshed before
    // the first step. An empty path makes no step and leaves the gallery where this call puts it.
    gallery.Refresh();
    // Empty parts are skipped, so "a//b/" walks the same two steps as "a/b".
    for (const QString &step : path.split(u'/', Qt::SkipEmptyParts)) {
        const TGalleryEntry *found = nullptr;
        // The entries of all pages are copied first, so a step can reach an entry on a later page
        // without paging. found points into this vector, so it is set only once the vector has
        // stopped growing, and the vector must live until Choose returns.
        std::vector<TGalleryEntry> entries;
        for (int page = 0; page < gallery.PageCount(); ++page)
            for (const TGalleryEntry &e : gallery.Entries(page))
                entries.push_back(e);
        // At level -1 an entry is matched by its caption, at the other levels by its id. The loop
        // runs to the end, so among equal keys the last entry is taken.
        for (const TGalleryEntry &e : entries)
            if ((gallery.Level() == -1 ? e.Caption : e.Id) == step)
                found = &e;
        // Only the answer Refresh lets the walk go on. A step that ends in a template, in a blank
        // design or in a refusal leaves no further level to show, so it is an error here, although
        // gallery-list reports the first two as results.
        if (!found || gallery.Choose(*found) != TGalleryAnswer::Refresh)
            throw EWindowShotError(step.toStdString() + ": no gallery level of that entry");
    }
}

// Built on the main window alone without reading context.File, hence the "-" where other shots
// describe their file.
const TWindowShotRegistration StartScreen(QStringLiteral("start-screen"), QStringLiteral("-"), QStringLiteral("the start screen"),
                                          [](TWindowShotContext &context) -> std::unique_ptr<QWidget> {
                                              return std::make_unique<TQvManagerForm>(&context.MainWindow);
                                          });

const TWindowShotRegistration Gallery(QStringLiteral("gallery"), QStringLiteral("a gallery path (ids joined by /)"),
                                      QStringLiteral("the template gallery at the level the path reaches"),
                                      [](TWindowShotContext &context) -> std::unique_ptr<QWidget> {
                                          // The same 1280 by 1024 that gallery-list takes as its
                                          // default screen.
                                          auto gallery = std::make_unique<TGalleryForm>(nullptr, QSize(1280, 1024));
                                          // FILE is a path of ids, not a file: take it as given.
                                          QString path = context.File;
                                          // The path may arrive already made absolute against the
                                          // current folder, and that prefix has to go before the
                                          // walk. With /work/ as the current folder, "/work/a/b"
                                          // becomes "a/b"; a path without the prefix is used as it
                                          // stands.
                                          const QString cwd = IncludeTrailingSlash(QFileInfo(QStringLiteral(".")).absoluteFilePath());
                                          if (path.startsWith(cwd))
                                              path = path.mid(cwd.size());
                                          Walk(gallery->Model(), path);
                                          return gallery;
                                      });

const TWindowShotRegistration LargeView(QStringLiteral("large-view"), QStringLiteral("a picture"),
                                        QStringLiteral("the large picture view"),
                                        [](TWindowShotContext &context) -> std::unique_ptr<QWidget> {
                                            auto view = std::make_unique<TLargeViewForm>();
                                            // ExistingFile throws first for a missing file, so the
                                            // message below is left for a file that exists but
                                            // does not load.
                                            if (!view->LoadPicture(ExistingFile(context.File, "picture")))
                                                throw EWindowShotError(context.File.toStdString() + ": not a readable picture");
                                            return view;
                                        });

const TWindowShotRegistration NewDesign(QStringLiteral("new-design"), QStringLiteral("a template"),
                                        QStringLiteral("the new-design dialog for a gallery template"),
                                        [](TWindowShotContext &context) -> std::unique_ptr<QWidget> {
                                            // A local that ends with this lambda while the dialog
                                            // lives on, so PrepareNewFormDialog may use the
                                            // pointer to it only during the call.
                                            TTemplateInfo info;
                                            info.File = ExistingFile(context.File, "template");
                                            // File has to be set before this line, which reads it.
                                            // The two-sided flag comes from the design file
                                            // itself, not from the gallery.
                                            info.TwoSided = TQvCustomForm::PeekDesignFile(info.File, info.Orientation);
                                            auto dialog = std::make_unique<TQvFormNewForm>();
                                            Manager(context).PrepareNewFormDialog(*dialog, 4, false, &info);
                                            return dialog;
                                        });

const TWindowShotRegistration Properties(QStringLiteral("design-properties"), QStringLiteral("a design"),
                                         QStringLiteral("the design's properties (Form parameters)"),
                                         [](TWindowShotContext &context) -> std::unique_ptr<QWidget> {
                                             const QString file = ExistingFile(context.File, "design");
                                             TWorkForm &doc = ProvideOpenDocument();
                                             // Loading comes before everything else here: the page
                                             // size and the dialog below are both taken from the
                                             // loaded document.
                                             if (!doc.LoadDocument(context.MainWindow.SheetLayout(), file, lmOpen))
                                                 throw EWindowShotError(file.toStdString() + ": not a readable design file");
                                             // The main window takes over the page size of the
                                             // design, in millimetres, before the manager fills
                                             // the dialog.
                                             context.MainWindow.PaperWidth = doc.PageWidthMm;
                                             context.MainWindow.PaperHeight = doc.PageHeightMm;
                                             auto dialog = std::make_unique<TQvFormNewForm>();
                                             Manager(context).PreparePropertiesDialog(*dialog, doc, true);
                                             return dialog;
                                         });

const TWindowShotRegistration Partition(QStringLiteral("select-partition"), QStringLiteral("-"),
                                        QStringLiteral("the partition choice before an archive opens"),
                                        [](TWindowShotContext &context) -> std::unique_ptr<QWidget> {
                                            // The same dialog class serves new-design,
                                            // design-properties and this shot; the manager's
                                            // Prepare call decides which of the three it shows.
                                            auto dialog = std::make_unique<TQvFormNewForm>();
                                            Manager(context).PrepareSelectPartition(*dialog);
                                            return dialog;
                                        });

// Shared by open-design and import-frame, which differ only in the import flag passed on to
// Prepare.
std::unique_ptr<QWidget> OpenDesignDialog(TWindowShotContext &context, bool import)
{
    // The dialog is not handed the folder, so the globals must hold it before the dialog is made
    // and filled. A bad folder throws before the assignment and leaves the old value in place.
    TessaroGlobals().DesignFolder = ExistingFolder(context.File);
    auto dialog = std::make_unique<TQvSectionFormOpenForm>();
    // The partitions go into the dialog's own list first, so that the box is filled from a loaded
    // list, and Prepare comes last.
    LoadPartitionList(dialog->Partitions());
    dialog->FillPartitionBox();
    dialog->Prepare(import);
    return dialog;
}

// No return type is spelled out because OpenDesignDialog already returns a pointer to QWidget. The
// lambdas that return a derived dialog need it for the conversion.
const TWindowShotRegistration OpenDesign(QStringLiteral("open-design"), QStringLiteral("a design folder"),
                                         QStringLiteral("the open-design dialog over the design folder"),
                                         [](TWindowShotContext &context) { return OpenDesignDialog(context, false); });

const TWindowShotRegistration ImportFrame(QStringLiteral("import-frame"), QStringLiteral("a design folder"),
                                          QStringLiteral("the open-design dialog in import mode"),
                                          [](TWindowShotContext &context) { return OpenDesignDialog(context, true); });

const TWindowShotRegistration OpenArchive(QStringLiteral("open-archive"), QStringLiteral("a folder"),
                                          QStringLiteral("the open-archive dialog over the folder"),
                                          [](TWindowShotContext &context) -> std::unique_ptr<QWidget> {
                                              // This dialog has a folder field of its own, apart
                                              // from DesignFolder, and it too is set before the
                                              // dialog is made.
                                              TessaroGlobals().ArchiveDialogFolder = ExistingFolder(context.File);
                                              auto dialog = std::make_unique<TQvFormOpenForm>();
                                              dialog->Prepare(false);
                                              return dialog;
                                          });

} // namespace
