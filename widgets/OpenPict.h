#pragma once
// The picture-open dialog: the platform's open dialog with a preview panel on its right (the
// picture's size, a preview box, a button for a larger preview window and one for a window of
// thumbnails of every matching picture of the folder). Both the program and the image editor
// use it. Pictures are loaded through the owner's OnUserLoad handler, falling back to the
// program's own picture loader.
#include <QFileDialog>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

class QLabel;
class QToolButton;
class QFrame;
class TIniFile;
class TPreviewBox;

// Loads a file into the given picture; true when it did.
using TLoadUserEvent = std::function<bool(QImage &Bitmap, const QString &FileName)>;
using TThNClick = std::function<void(const QString &FileName)>;

class TZelvoOpenPictureDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit TZelvoOpenPictureDialog(QWidget *Owner = nullptr);
    ~TZelvoOpenPictureDialog() override;

    // Published.
    bool ShowThumbNail = false;
    int ThumbNailSz = 100;
    TLoadUserEvent OnUserLoad;
    TThNClick OnTNClick;

    // The filter in the platform form "Caption|*.a;*.b|Caption|*.c|".
    QString Filter;
    QString DefaultExt = QStringLiteral(".bmp");
    // The chosen file's full path after Execute.
    QString FileName;

    // Runs the dialog: true when the user chose a file, false on Cancel.
    bool Execute();

    // State the tests and the owner read.
    const QImage &Picture() const { return FPicture; }
    QString PictureLabelText() const;
    bool PreviewEnabled() const;
    bool ThumbNailEnabled() const;
    // The highlighted file changed (also called by the dialog itself).
    void SelectionChanged(const QString &Path);
    // The files of the current folder matching the selected type, in folder order.
    QStringList MatchingFiles() const;
    void ShowPreviewWindow();
    void ShowThumbnailWindow();

private:
    void BuildPanel();
    void UpdateThumbNailButton();
    bool LoadPicture(QImage &Bitmap, const QString &Path) const;
    int SelectedFilterIndex() const; // 1-based over the caption and mask pairs

    QImage FPicture;
    QWidget *FPicturePanel = nullptr;
    QLabel *FPictureLabel = nullptr;
    QToolButton *FPreviewButton = nullptr;
    QToolButton *FThumbNailButton = nullptr;
    QFrame *FPaintPanel = nullptr;
    TPreviewBox *FPaintBox = nullptr;
};

// The language texts of the dialog ("None", "Preview", "Picture").
QString OpenPictText(int Row);
enum { Str_None = 0, Str_Preview = 1, Str_Picture = 2 };

// Registers the dialog's language table.
void RegisterOpenPictTexts();

// The filter made from "qv.ini" (BuildPictureDialogFilter of the program globals). False,
// leaving the filter as it was, when the file is missing or gives no filter.
bool SetPictureDialogFilter(TZelvoOpenPictureDialog &Dialog, const QString &QvIniPath);

// The masks of filter entry Index (1-based over the caption and mask pairs).
QStringList FilterMasks(const QString &PlatformFilter, int Index);
// The names in Folder matching one of the masks, as full paths; dot files and folders left out.
QStringList MatchingFilesIn(const QString &Folder, const QStringList &Masks);

// Where the preview box shows a picture: centred at its own size when it fits, else stretched
// keeping its proportions from the top-left corner.
QRect PreviewRect(const QSize &Picture, const QSize &Box);

struct TThumbnailLayout {
    int Columns = 1;
    int Cell = 0;
};
TThumbnailLayout ThumbnailLayout(int Files, int ClientWidth, int ClientHeight, int ThumbNailSz, int ScrollBarHeight);
// The picture's place in a square cell, proportions kept and centred.
QRect ThumbnailPictureRect(const QSize &Picture, int Cell);
