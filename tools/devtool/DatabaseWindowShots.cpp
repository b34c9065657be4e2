// The database windows of window-shot: db-list, db-folder, db-structure, db-grid, db-record,
// record-picker and db-import.
#include "document/database/PrintDataBase.h"
#include "document/frame/QvCustomFrame.h"
#include "editor/CreateDataBase.h"
#include "editor/DBDirectory.h"
#include "editor/DataBaseList.h"
#include "editor/EditDataBase.h"
#include "editor/EditRecordDB.h"
#include "editor/FormFormEditor.h"
#include "editor/ImportDb.h"
#include "editor/ViewDataBase.h"
#include "editor/WorkDataBase.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/Paths.h"
#include "tools/devtool/WindowShot.h"

#include <QFileInfo>

namespace {

// The captions come from the main window's own database window, so the main window must exist
// before one of these shots is made.
const TDBTexts &Texts(TWindowShotContext &context) { return context.MainWindow.DatabaseWindow()->Texts(); }

// Makes the folder the program-wide database folder. The check comes first, so a wrong folder
// throws and leaves the old setting alone; an empty name is no folder either and throws too.
void UseFolder(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        throw EWindowShotError(folder.toStdString() + ": no such folder");
    // The stored folder ends in a slash, so that a bare file name can be put straight after it.
    TessaroGlobals().DatabaseFolder = IncludeTrailingSlash(folder);
}

// The database of FILE, loaded into db with every record; its folder becomes the database folder.
TPrintDB &LoadDatabase(TWindowShotContext &context, TPrintDB &db)
{
    const QFileInfo file(context.File);
    if (context.File.isEmpty() || !file.isFile())
        throw EWindowShotError(context.File.toStdString() + ": no such database file");
    // Open below is given no path: the database carries only its bare file name, and the folder is
    // set globally. Both must therefore be in place before Open is called.
    UseFolder(file.absolutePath());
    db.Clear();
    db.Name = file.fileName();
    // There are two ways to fail: a false result means the file isn't a merge database, and
    // EPrintDBError carries its own text. Both leave as EWindowShotError with the file's name in
    // front, the one error type these shots raise themselves.
    try {
        if (!db.Open(true))
            throw EWindowShotError(context.File.toStdString() + ": not a merge database");
    } catch (const EPrintDBError &error) {
        throw EWindowShotError(context.File.toStdString() + ": " + error.what());
    }
    return db;
}

// A database apart from the working one, used by the record picker. It is static because the
// window made from it is handed to the caller after the lambda has ended, when a local database
// would already be gone.
TPrintDB &PickerDatabase()
{
    static TPrintDB db;
    return db;
}

// Each registration is a namespace-level constant, so it is made during static initialisation. Its
// lambda builds the window and passes ownership to the caller; a wrong argument is answered by
// throwing, not by a null pointer.
const TWindowShotRegistration DbList(QStringLiteral("db-list"), QStringLiteral("a database folder"),
                                     QStringLiteral("the database list of Open database"),
                                     [](TWindowShotContext &context) -> std::unique_ptr<QWidget> {
                                         UseFolder(context.File);
                                         return std::make_unique<TFormDBList>(Texts(context));
                                     });

const TWindowShotRegistration DbFolder(QStringLiteral("db-folder"), QStringLiteral("a database folder"),
                                       QStringLiteral("the database folder choice"),
                                       [](TWindowShotContext &context) -> std::unique_ptr<QWidget> {
                                           UseFolder(context.File);
                                           return std::make_unique<TFormDBDirectory>(Texts(context));
                                       });

const TWindowShotRegistration DbStructure(
    QStringLiteral("db-structure"), QStringLiteral("a .pdb (none: a new database)"),
    QStringLiteral("the structure editor, restructuring the database or making a new one"),
    [](TWindowShotContext &context) -> std::unique_ptr<QWidget> {
        // This is the same working database that the grid, record and import shots use, so
        // whatever an earlier shot left in it must be cleared or replaced first.
        TPrintDB &db = WorkingMergeDatabase();
        // With no file the structure editor starts on an emptied database named from the program's
        // message texts, and the last argument is true. With a file that database is loaded and
        // the argument is false.
        if (context.File.isEmpty()) {
            db.Clear();
            db.Name = Texts(context).Message(7) + QStringLiteral(".pdb");
            return std::make_unique<TFormCreateDb>(Texts(context), db, true);
        }
        // LoadDatabase returns the db it was given, so the editor gets the working database,
        // already filled: arguments are evaluated before the constructor runs.
        return std::make_unique<TFormCreateDb>(Texts(context), LoadDatabase(context, db), false);
    });

const TWindowShotRegistration DbGrid(QStringLiteral("db-grid"), QStringLiteral("a .pdb"),
                                     QStringLiteral("the record grid editor"),
                                     [](TWindowShotContext &context) -> std::unique_ptr<QWidget> {
                                         // The database is loaded while the arguments are
                                         // evaluated, so a file that can't be read throws before a
                                         // grid window exists.
                                         return std::make_unique<TFormEditDB>(
                                             Texts(context), LoadDatabase(context, WorkingMergeDatabase()));
                                     });

const TWindowShotRegistration DbRecord(
    QStringLiteral("db-record"), QStringLiteral("a .pdb"), QStringLiteral("the record editor with the first record"),
    [](TWindowShotContext &context) -> std::unique_ptr<QWidget> {
        TPrintDB &db = LoadDatabase(context, WorkingMergeDatabase());
        auto editor = std::make_unique<TFormEditRecordDB>(Texts(context), db);
        QStringList values;
        // Takes record 0 field by field, in the order of db.Fields, so that each value keeps the
        // position of its field. A picture field's stored value goes through ImagePathOf first;
        // other values are passed as they are.
        for (int32_t f = 0; f < db.FieldCount(); ++f) {
            const QString value = db.GetValue(0, f);
            values << (db.Fields[f].FieldType == ftPicture ? TPrintDB::ImagePathOf(value) : value);
        }
        editor->SetValues(values);
        return editor;
    });

const TWindowShotRegistration RecordPicker(QStringLiteral("record-picker"), QStringLiteral("a .pdb"),
                                           QStringLiteral("the record picker of Select record"),
                                           [](TWindowShotContext &context) -> std::unique_ptr<QWidget> {
                                               // Loads into the picker's own database and so leaves
                                               // the records of the working one alone, though the
                                               // program-wide database folder still changes.
                                               return std::make_unique<TFormViewDB>(
                                                   LoadDatabase(context, PickerDatabase()));
                                           });

const TWindowShotRegistration DbImport(
    QStringLiteral("db-import"), QStringLiteral("a spreadsheet"),
    QStringLiteral("the spreadsheet import with the sheet's columns offered"),
    [](TWindowShotContext &context) -> std::unique_ptr<QWidget> {
        // Checked apart from Prepare so that a missing file and an unreadable spreadsheet get
        // different messages.
        if (!QFileInfo(context.File).isFile())
            throw EWindowShotError(context.File.toStdString() + ": no such file");
        auto import = std::make_unique<TFormImport>(Texts(context), WorkingMergeDatabase());
        // If Prepare refuses the file, the throw also destroys the window, which the unique
        // pointer still owns.
        if (!import->Prepare(context.File))
            throw EWindowShotError(context.File.toStdString() + ": the spreadsheet cannot be read");
        return import;
    });

}   // namespace
