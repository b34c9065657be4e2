#pragma once
// The open-archive dialog: the design archives (".sha") of any folder, chosen in a folder tree,
// with a preview; the folder is kept for the next time within the run.
#include "editor/QvOpenFormBase.h"

#include <QStringList>

#include <memory>

class QFileSystemModel;
class QTreeView;
class TQvPictForm;

class TQvFormOpenForm : public TQvOpenFormBase {
    Q_OBJECT
public:
    explicit TQvFormOpenForm(QWidget *parent = nullptr);
    ~TQvFormOpenForm() override;

    int Execute(QString &path, bool import);
    // Caption, folder and mode as Execute sets them before it shows the dialog.
    void Prepare(bool import);
    QString CurrentFolder() const;
    void SetCurrentFolder(const QString &folder);

    QGroupBox *GroupPath = nullptr;
    QTreeView *DirectoryTree = nullptr;

protected:
    QString ListFolder() const override { return CurrentFolder(); }
    QString FileMask() const override { return QStringLiteral("*.sha"); }
    int LoadPreview(const QString &path) override;
    void DrawPreview(QImage &picture, int frame) override;
    QString PartNumber() const override;
    void RemoveFile(const QString &path) override;

private:
    QString Text(const char *key) const;
    QStringList FTexts;
    QFileSystemModel *FFolders = nullptr;
    QString FFolder;
    std::unique_ptr<TQvPictForm> FPreview;
    bool FPreviewRead = false;
};
