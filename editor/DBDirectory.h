#pragma once
// The database folder choice: a read-only edit with the folder and one folder tree (which
// stands for the original's drive box and folder list) to choose another; OK makes it the
// database folder, creates its "Image" sub-folder and keeps it in the settings store.
#include <QDialog>
#include <QElapsedTimer>

class QFileSystemModel;
class QLineEdit;
class QTreeView;
class TDBTexts;

// Makes folder the database folder: its "Image" sub-folder is created, the settings key
// "DataBase Editor" below the program's key gets HDPath. A settings store that cannot be
// written leaves the folder changed for this run.
void SetDatabaseFolder(const QString &folder);

class TFormDBDirectory : public QDialog {
    Q_OBJECT
public:
    TFormDBDirectory(const TDBTexts &texts, QWidget *parent = nullptr);
    QLineEdit *FolderEdit() const { return FEdit; }
    QTreeView *Tree() const { return FTree; }
    // Shows and chooses this folder in the tree (as a click on it would).
    void ChooseFolder(const QString &folder);

    void accept() override;

private:
    // Expands the tree down to the folder the window started at, scrolls to it and makes it current.
    void RevealStart();

    // The folder the window started at, while the user has not moved away from it.
    QString FStart;
    QElapsedTimer FRevealing;
    QLineEdit *FEdit = nullptr;
    QTreeView *FTree = nullptr;
    QFileSystemModel *FModel = nullptr;
};
