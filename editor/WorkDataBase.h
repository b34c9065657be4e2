#pragma once
// The database work window: a window the main window creates at start and never shows. It keeps
// the texts of every database window (from "dbparam.Int" in the interface folder) and carries
// out the commands of the Database menu: new database, open database, import from a spreadsheet
// and database folder. Every database window works on the working merge database.
#include <QStringList>
#include <QWidget>

class TPrintDB;

// The database windows' numbered texts: message n (from 1) and caption n (from 0) of
// "dbparam.Int"; a number past the end of its list gives "".
class TDBTexts {
public:
    // False when the file cannot be read (the lists keep what was read).
    bool Load(const QString &path);
    QString Message(int n) const;
    QString Caption(int n) const;
    QStringList Messages;   // entry 0 empty
    QStringList Captions;
};

class TFormWorkDB : public QWidget {
    Q_OBJECT
public:
    TFormWorkDB(TPrintDB &workingDb, QWidget *parent = nullptr);

    const TDBTexts &Texts() const { return FTexts; }
    TDBTexts &Texts() { return FTexts; }
    TPrintDB &WorkingDatabase() const { return FDb; }

    void NewDataBaseClick();
    void OpenDataBaseClick();
    void ImportClick();
    void DirectoryClick();

signals:
    // A command may have made, renamed or imported a database or changed the folder: the windows
    // that offer the databases take them again.
    void DatabasesChanged();

private:
    TPrintDB &FDb;
    TDBTexts FTexts;
};

// A database name the user typed can name a file in the database folder: a plain file name once
// ".pdb" is added. Else says so (the text of message 27) and is false.
bool CheckTypedDatabaseName(const TDBTexts &texts, const QString &name);
// A database of this name (".pdb" included) has a file in the database folder, in any letter case.
bool DatabaseFileExists(const QString &name);
