#pragma once
// TAttribForm: the modal "Object properties" dialog of one region, a view over a
// TAttribFormState. The state's values go into the controls when the dialog is built and come
// back on OK; Cancel leaves the state as it was, except the region name the frame restores.
// While the dialog is shown a change of type renames the region through the state's frame hook.
//
// TAttribFormDialog is the program's object-properties dialog for model code
// (ObjectPropertiesDialog()); it builds one TAttribForm per use.
#include "document/frame/ObjectPropertiesDialog.h"
#include "document/objects/AttribFormState.h"

#include <QDialog>
#include <QFont>
#include <QString>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;
class TColorBtn;
class TSpinEditSingle;


class TAttribForm : public QDialog {
    Q_OBJECT
public:
    explicit TAttribForm(TAttribFormState &state, QWidget *parent = nullptr);
    ~TAttribForm() override;

    // Replaceable choosers (tests script them). The picture chooser returns the file the user
    // confirmed, or the file name it was left on, empty when none; the font chooser returns
    // false on Cancel.
    std::function<QString(const QString &filter, const QString &folder, bool &confirmed)> ChoosePicture;
    std::function<bool(QFont &font)> ChooseFont;
    // The select-record command of the main window; the button is hidden without one.
    std::function<void()> SelectRecord;

    // The state written back from the controls (what OK stores).
    void StoreState();
    int CurrentType() const;
    // Runs the dialog; true on OK with the state updated.
    bool Execute();

    // The last picture folder, kept between uses for the program's life.
    static QString LastPictureFolder();
    static void SetLastPictureFolder(const QString &folder);

    // Controls, by the names the dialog's texts and tests use.
    QLineEdit *EditShapeName = nullptr;
    QGroupBox *TypeRadioGroup = nullptr;
    QButtonGroup *TypeButtons = nullptr;
    QGroupBox *GroupRegionType = nullptr;
    QListWidget *ListRegionType = nullptr;
    QGroupBox *Chooser = nullptr;   // constant or from the database; none when not offered
    QButtonGroup *ChooserButtons = nullptr;
    QGroupBox *GroupBoxDB = nullptr;
    QComboBox *ComboBoxTextDB = nullptr;
    QComboBox *ComboBoxImageDB = nullptr;
    QPushButton *ButtonSelRecord = nullptr;

    QTabWidget *PageImageControl = nullptr;
    QGroupBox *GroupBoxImage = nullptr;
    QLineEdit *ImageFileedit = nullptr;
    QPushButton *ButtonTakeImage = nullptr;
    QPushButton *ButtonFromClipboard = nullptr;
    QPushButton *ButtonGallery = nullptr;
    QGroupBox *CheckStretch = nullptr;
    QButtonGroup *StretchButtons = nullptr;
    QGroupBox *GroupShapeColor = nullptr;
    TColorBtn *ColorButton = nullptr;
    QLabel *LabelColorBack = nullptr;
    QLabel *LabelBackGround = nullptr;
    TColorBtn *EndColorButton = nullptr;
    QLabel *LabelEndColor = nullptr;
    QLabel *LabelEndColor2 = nullptr;
    QLabel *LabelAngleGradient = nullptr;
    TSpinEditSingle *SpinEditGradient = nullptr;
    QWidget *PaintBoxGradient = nullptr;
    QCheckBox *CheckGradient = nullptr;
    QCheckBox *CheckBoxShowOutline = nullptr;

    QTabWidget *PageTextControl = nullptr;
    QPlainTextEdit *MemoText = nullptr;
    QGroupBox *GroupAlignMent = nullptr;
    QButtonGroup *AlignButtons = nullptr;
    QGroupBox *GroupStartPoint = nullptr;
    QButtonGroup *StartButtons = nullptr;
    QGroupBox *m_groupTextOut = nullptr;
    QButtonGroup *TextOutButtons = nullptr;
    QPushButton *TextFontButton = nullptr;
    TColorBtn *ColorTextButton = nullptr;
    QLabel *ColorTextLabel = nullptr;
    QCheckBox *CheckStrikeout = nullptr;
    QCheckBox *CheckUnderline = nullptr;
    QWidget *PaintBoxText = nullptr;
    QCheckBox *CheckShadow = nullptr;
    TSpinEditSingle *EditDistShadow = nullptr;
    TSpinEditSingle *EditAngle = nullptr;
    TColorBtn *ShadowButton = nullptr;
    QLabel *LabelShadow = nullptr;
    TSpinEditSingle *EditTextOuter = nullptr;
    TColorBtn *TextOuterButton = nullptr;
    QLabel *LabelTextOuter = nullptr;

    QFrame *PanelPerfoLine = nullptr;
    TColorBtn *SBLineColor = nullptr;
    QLabel *LabelLineColor = nullptr;
    QComboBox *ComboBoxLineType = nullptr;
    TSpinEditSingle *EditLineThick = nullptr;
    QWidget *PaintBoxLine = nullptr;

    QPushButton *ButtonOk = nullptr;
    QPushButton *ButtonCancel = nullptr;

    // The previews as they are painted (tests grab them).
    void PaintTextPreview(QPainter &painter, const QSize &size) const;
    void PaintLinePreview(QPainter &painter, const QSize &size) const;
    void PaintGradientPreview(QPainter &painter, const QSize &size) const;

    // The actions behind the buttons.
    void TypeChanged(int code);
    void ChooserChanged();
    void TabChanged();
    void RegionTypeClicked();
    void TakeImage();
    void TakeGallery();
    void TakeFromClipboard();
    void UpdateClipboardButton();
    void ChooseLabelColor(QLabel *label);
    void ChooseTextFont();
    void GradientToggled();
    void OkClicked();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    QWidget *BuildTopRow();
    QWidget *BuildTextPages();
    QWidget *BuildImagePages();
    QWidget *BuildLinePanel();
    void LoadState();
    void ReadLanguageTexts();
    void ReadGallerySettings();
    void BuildChooser();
    void PlaceLinePanel(bool onOutlineTab);
    void PlaceDatabaseGroup(QWidget *page, QWidget *replaced);
    void SetMemoFont(const QFont &font);
    void UpdateMemoBackground();
    void KeepSpinWithinMaximum(TSpinEditSingle *spin);
    void TakePictureFile(const QString &filter, const QString &folder, bool rememberFolder);
    void CollapseTypeRow();
    bool PictureFileReadable() const;

    TAttribFormState &FState;
    bool FShown = false;
    bool FRegionTypeClicked = false;
    bool FGalleryShown = false;
    QString FGalleryFolder;
    QString FGalleryFilter;
    QString FPolygonText;
    QWidget *FLineHome = nullptr;
    QWidget *FOutlineTab = nullptr;
    QWidget *FTextFirstTab = nullptr;
    QWidget *FImageFirstTab = nullptr;
    QWidget *FMiddle = nullptr;
};

// The program's object-properties dialog: one TAttribForm per Execute, parented to the active
// window.
class TAttribFormDialog : public TObjectPropertiesDialog {
public:
    bool Execute(TAttribFormState &state) override;
    std::function<void()> SelectRecord;
};
