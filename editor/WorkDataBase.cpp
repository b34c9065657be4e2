/*
 * Runs the database commands on one shared working database. New, open and import hand FDb to a
 * modal window and clear it afterwards, so no command starts with the records of another.
 * DatabasesChanged then goes out without asking what the user did in that window, while the folder
 * command sends it only on OK.
 */
#include "editor/WorkDataBase.h"

#include "document/database/PrintDataBase.h"
#include "editor/CreateDataBase.h"
#include "editor/DBDirectory.h"
#include "editor/DataBaseList.h"
#include "editor/EditDataBase.h"
#include "editor/ImportDb.h"
#include "foundation/state/TessaroGlobal.h"
#include "foundation/state/TextLists.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/Paths.h"

#include <QFileInfo>

bool TDBTexts::Load(const QString &path) { return ReadTextLists(path, Messages, Captions); }

QString TDBTexts::Message(int n) const { return n >= 0 && n < Messages.size() ? Messages[n] : QString(); }

QString TDBTexts::Caption(int n) const { return n >= 0 && n < Captions.size() ? Captions[n] : QString(); }

bool CheckTypedDatabaseName(const TDBTexts &texts, const QString &name)
{
    // A blank name has to be caught before the extension is added: two spaces would become "
    // .pdb", which is no longer blank.
    if (!name.trimmed().isEmpty() && !TPrintDB::FilePathOf(name + QStringLiteral(".pdb")).isEmpty())
        return true;
    MessageBox(texts.Message(27), QString(), MB_OK);
    return false;
}

bool DatabaseFileExists(const QString &name)
{
    // An empty path means the name cannot stand for a file in the folder, which counts here as not
    // existing.
    const QString path = TPrintDB::FilePathOf(name);
    return !path.isEmpty() && FileExistsCaseInsensitive(path);
}

TFormWorkDB::TFormWorkDB(TPrintDB &workingDb, QWidget *parent) : QWidget(parent), FDb(workingDb)
{
    setObjectName(QStringLiteral("FormWorkDB"));
    hide();
    const QString file = FindFileCaseInsensitive(TessaroGlobals().Param.InterfaceFolder + QStringLiteral("dbparam.Int"));
    // If no spelling of the file is found, Load still gets the plain path and its failure is not
    // reported: the windows then work with empty texts.
    FTexts.Load(file.isEmpty() ? TessaroGlobals().Param.InterfaceFolder + QStringLiteral("dbparam.Int") : file);
    setWindowTitle(FTexts.Message(1));
}

void TFormWorkDB::NewDataBaseClick()
{
    // The name lives outside the loop, so a refused entry is offered again for correction instead
    // of the default text.
    QString name = FTexts.Message(7);
    for (;;) {
        if (!DialogService().InputQuery(FTexts.Message(2), FTexts.Message(3), name))
            return;
        if (CheckTypedDatabaseName(FTexts, name))
            break;
    }
    if (DatabaseFileExists(name + QStringLiteral(".pdb"))) {
        MessageBox(FTexts.Message(4), QString(), MB_OK);
        return;
    }
    // A structure edit that was cancelled before leaves nothing behind for this one.
    FDb.Clear();
    FDb.Name = name + QStringLiteral(".pdb");
    TFormCreateDb editor(FTexts, FDb, true, parentWidget());
    editor.exec();
    FDb.Clear();
    emit DatabasesChanged();
}

void TFormWorkDB::OpenDataBaseClick()
{
    TFormDBList list(FTexts, parentWidget());
    if (list.exec() != QDialog::Accepted)
        return;
    // Cleared only after the choice, so a cancelled list leaves the working database as it was.
    FDb.Clear();
    FDb.Name = list.ChosenName() + QStringLiteral(".pdb");
    try {
        FDb.Open(true);
    } catch (const EPrintDBError &error) {
        // A failed open drops whatever was read so far and leaves without the signal.
        FDb.Clear();
        MessageBox(QString::fromUtf8(error.what()), QString(), MB_OK | MB_ICONERROR);
        return;
    }
    TFormEditDB grid(FTexts, FDb, parentWidget());
    grid.exec();
    FDb.Clear();
    emit DatabasesChanged();
}

void TFormWorkDB::ImportClick()
{
    TFileDialogRequest request;
    request.Filter = QStringLiteral("Spreadsheets|*.xls;*.xlsx;*.ods;*.csv|All files|*.*");
    const QString path = DialogService().OpenFileName(request);
    if (path.isEmpty())
        return;
    if (!QFileInfo(path).isFile()) {
        MessageBox(FTexts.Message(5), QString(), MB_OK);
        return;
    }
    TFormImport import(FTexts, FDb, parentWidget());
    if (import.Prepare(path))
        import.exec();
    // Reached also when Prepare refused the file, so nothing it may have loaded stays behind.
    FDb.Clear();
    emit DatabasesChanged();
}

void TFormWorkDB::DirectoryClick()
{
    TFormDBDirectory folder(FTexts, parentWidget());
    if (folder.exec() == QDialog::Accepted)
        emit DatabasesChanged();
}
