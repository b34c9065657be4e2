#pragma once
// The record editor: one record of the working merge database as a grid of field names and
// values, with a preview of the picture of a picture field. The record grid editor fills it,
// shows it and takes the values back.
#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class TDBTexts;
class TPrintDB;

class TFormEditRecordDB : public QDialog {
    Q_OBJECT
public:
    TFormEditRecordDB(const TDBTexts &texts, TPrintDB &db, QWidget *parent = nullptr);

    // Rows and their values: a text, or for a picture field the full path of its picture.
    void SetValues(const QStringList &values);
    QStringList Values() const;

    QTableWidget *Grid() const { return FGrid; }
    QPushButton *LoadPictureButton() const { return FLoad; }
    QPushButton *SaveButton() const { return FSave; }
    QComboBox *PictureFields() const { return FPictureFields; }
    QLabel *Preview() const { return FPreview; }
    void LoadPictureClick();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CellSelected(int row);
    void RefreshPreview();
    int PictureRowOfList() const;

    const TDBTexts &FTexts;
    TPrintDB &FDb;
    QList<int> FPictureRows;
    int FPictureRow = -1;
    QTableWidget *FGrid = nullptr;
    QLabel *FPreview = nullptr;
    QComboBox *FPictureFields = nullptr;
    QPushButton *FLoad = nullptr;
    QPushButton *FSave = nullptr;
    QPushButton *FCancel = nullptr;
};
