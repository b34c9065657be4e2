/*
 * Runs the modal dialog that edits one object's properties: its name, type, region shape, text and
 * font, shadow and outline, picture, gradient and border line. The constructor builds the controls
 * and LoadState fills them from the caller's TAttribFormState; OkClicked checks the input and
 * StoreState writes it back, so most edits reach the state only on Ok. TypeChanged is the centre
 * of control: it hides every page and shows the ones that the chosen type needs, moving the shared
 * line panel and database group between pages. Colours live in the palettes of small swatch labels
 * and the text font lives in the memo, and the previews read both from there. Signals are
 * connected before LoadState runs, so filling the controls already triggers some handlers.
 */
#include "editor/AttribForm.h"

#include "foundation/DesignUnits.h"
#include "foundation/pictures/ImageRoutines.h"
#include "foundation/pictures/Psd.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/IniFile.h"
#include "platform/rt/SettingsStore.h"
#include "widgets/CaptionTexts.h"
#include "widgets/ColorBtn.h"
#include "widgets/FormHelp.h"
#include "widgets/OpenPict.h"
#include "widgets/SpinEditSingle.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Shared by all dialogs of the process, so the next "Take Image" opens where the last confirmed
// one ended. It is held in memory here, and the static accessors let other code read or set it.
QString LastPictureFolderValue;

// Description and pattern alternate, separated by a bar, and one entry holds several patterns
// separated by semicolons. TakeImage falls back to this list when SetPictureDialogFilter gives
// nothing.
const QString DefaultPictureFilter = QStringLiteral(
    "All|*.bmp;*.ico;*.pcx;*.tga;*.png;*.psd;*.tif;*.jpg;*.jpeg;*.pct;*.pcd;*.wmf;*.emf;*.msp|Windows Bitmaps "
    "(*.bmp)|*.bmp|Icons (*.ico)|*.ico|ZSoft PCX|*.pcx|Truevision TGA (TARGA)(*.tga)|*.tga|CompuServe PNG "
    "(*.png)|*.png|PhotoShop Files (*.psd)|*.psd|TIFF|*.tif|JPEG Image File (*.jpg)|*.jpg|JPEG Image File "
    "(*.jpeg)|*.jpeg|Macintosh Pict (*.pct)|*.pct|Kodak PhotoCD (*.pcd)|*.pcd|Microsoft Paint (*.msp)|*.msp|"
    "Enhanced Metafiles (*.emf)|*.emf|Windows MetaFile (*.wmf)|*.wmf");

// A preview panel painted by its owner.
class TPaintBox : public QWidget {
public:
    // The paint callback usually captures the dialog that owns the box, so a box must be a child
    // of that dialog and not be painted after it is gone.
    TPaintBox(QSize size, std::function<void(QPainter &, const QSize &)> paint, QWidget *parent)
        : QWidget(parent), FPaint(std::move(paint))
    {
        // This sets the minimum and the maximum size together. A caller that wants a flexible box
        // has to change both limits afterwards, as BuildTextPages does.
        setFixedSize(size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The current size is passed rather than the constructed one, because a box with loosened
        // limits can be narrower than it was made.
        FPaint(painter, size());
    }

private:
    std::function<void(QPainter &, const QSize &)> FPaint;
};

// Makes a colour swatch. The Window colour of its palette is both what the user sees and where the
// dialog keeps the value: LabelColour reads it back and StoreState copies it from there.
QLabel *ColourLabel(TColorRef colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(40, 20);
    label->setFrameShape(QFrame::Box);
    // Without the filled background a plain label would not paint its Window colour and the swatch
    // would look empty.
    label->setAutoFillBackground(true);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, ColorRefToQColor(colour));
    label->setPalette(p);
    return label;
}

TColorRef LabelColour(const QLabel *label) { return QColorToColorRef(label->palette().color(QPalette::Window)); }

// Palettes are shared by value, so the label's palette is copied, changed and set again. This does
// not repaint the previews; ChooseLabelColor does that after a choice by the user.
void SetLabelColour(QLabel *label, TColorRef colour)
{
    QPalette p = label->palette();
    p.setColor(QPalette::Window, ColorRefToQColor(colour));
    label->setPalette(p);
    label->update();
}

// The spin control works in floats; zero decimals and whole bounds make it count in integers. With
// typable false the number is meant to change by steps, so only the two angle fields, which allow
// typing, need the extra input checks in eventFilter and KeepSpinWithinMaximum.
TSpinEditSingle *IntSpin(int minimum, int maximum, int step, bool typable, QWidget *parent)
{
    auto *spin = new TSpinEditSingle(parent);
    spin->Decimals = 0;
    spin->MinValue = float(minimum);
    spin->MaxValue = float(maximum);
    spin->Increment = float(step);
    spin->EditorEnabled = typable;
    spin->setFixedWidth(70);
    return spin;
}

// The text wins over Value(), so a number that is still being typed counts at once in the previews
// and on Ok. Text that is no integer falls back: "45" gives 45, while an empty field gives the
// control's own Value().
int SpinValue(const TSpinEditSingle *spin)
{
    bool ok = false;
    const int v = spin->text().trimmed().toInt(&ok);
    return ok ? v : int(spin->Value());
}

// A radio group of a choice: one button per entry, ids by position.
QGroupBox *RadioGroup(const QString &title, const QStringList &items, int columns, QButtonGroup *&buttons,
                      QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    auto *grid = new QGridLayout(box);
    buttons = new QButtonGroup(box);
    // Rounds up so that the last column may be shorter. Five items in two columns give (5 + 2 - 1)
    // / 2 = 3 rows.
    const int rows = (int(items.size()) + columns - 1) / std::max(columns, 1);
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], box);
        buttons->addButton(b, i);
        // Fills column by column: with 3 rows, item 4 lands in row 4 % 3 = 1 and column 4 / 3 = 1.
        // An empty list gives 0 rows, and the lower bound of 1 keeps the divisor valid.
        grid->addWidget(b, i % std::max(rows, 1), i / std::max(rows, 1));
    }
    return box;
}

// An id without a button, such as -1 for "nothing chosen", leaves the group as it is. In a fresh
// group checkedId then also returns -1, so such a state passes through LoadState and StoreState
// unchanged.
void CheckButton(QButtonGroup *group, int id)
{
    if (QAbstractButton *b = group->button(id))
        b->setChecked(true);
}

QFont DialogFontToQFont(const TDialogFont &f)
{
    QFont font(f.Name);
    // Qt does not accept a point size of zero or less, so such a size from the state becomes 1.
    font.setPointSize(std::max(f.Size, 1));
    font.setBold(f.Style & fsBold);
    font.setItalic(f.Style & fsItalic);
    font.setUnderline(f.Style & fsUnderline);
    font.setStrikeOut(f.Style & fsStrikeOut);
    return font;
}

// The reverse of the flag tests in DialogFontToQFont. A style added to one of the two has to be
// added to the other, or it is lost between loading and storing.
uint8_t StyleOf(const QFont &font)
{
    return uint8_t((font.bold() ? fsBold : 0) | (font.italic() ? fsItalic : 0) | (font.underline() ? fsUnderline : 0) |
                   (font.strikeOut() ? fsStrikeOut : 0));
}

// A damaged picture file is a picture that cannot be read, not an error of the dialog.
bool LoadPicture(QImage &bitmap, const QString &file)
{
    // Readers may report bad data by throwing. Turning that into false lets the picture dialog and
    // PictureFileReadable treat a damaged file like any other unreadable one, and keeps the
    // exception from passing through Qt's event handling.
    try {
        return LoadAnyPicture(bitmap, file);
    } catch (const std::exception &) {
        return false;
    }
}

// Caption numbers of the region shapes, in the row order of ListRegionType; the row number is what
// the state stores, so the order must not change. The -1 marks the row whose text comes from
// FPolygonText instead of the caption list.
constexpr int RegionTypeCaptions[] = {153, 154, 155, 157, -1, 224};
const char *const RegionTypeDefaults[] = {"Rectangle", "Ellipse", "Rounded rectangle", "Curve", "Polygon", "Line"};

} // namespace

// ---------------------------------------------------------------- creation

TAttribForm::TAttribForm(TAttribFormState &state, QWidget *parent) : QDialog(parent), FState(state)
{
    setObjectName(QStringLiteral("AttribForm"));
    setWindowTitle(CaptionTextOr(65, QStringLiteral("Object properties")));
    // The font and picture choosers are replaceable functions, so a caller can put something else
    // in place of the real dialogs. The contract here is that the font stays untouched and false
    // is returned when the user cancels.
    ChooseFont = [this](QFont &font) {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font, this, QString(), QFontDialog::ScalableFonts);
        if (ok)
            font = chosen;
        return ok;
    };
    // The result is the file name, and confirmed tells apart whether the user accepted the dialog.
    // TakePictureFile uses confirmed to decide whether the folder is remembered.
    ChoosePicture = [this](const QString &filter, const QString &folder, bool &confirmed) {
        TZelvoOpenPictureDialog dialog(this);
        dialog.Filter = filter;
        dialog.DefaultExt = QStringLiteral(".bmp");
        dialog.ShowThumbNail = true;
        dialog.setDirectory(folder);
        // The dialog gets LoadPicture as its loader, so browsing over a damaged file yields false
        // rather than an exception inside the dialog.
        dialog.OnUserLoad = [](QImage &bitmap, const QString &file) { return LoadPicture(bitmap, file); };
        confirmed = dialog.Execute();
        return confirmed ? dialog.FileName : dialog.FileName;
    };
    // The order matters. BuildTopRow needs FPolygonText from the language file,
    // ReadGallerySettings hides a button that BuildControls creates, and LoadState needs every
    // control to exist.
    ReadLanguageTexts();
    BuildControls();
    ReadGallerySettings();
    LoadState();
}

TAttribForm::~TAttribForm() = default;

QString TAttribForm::LastPictureFolder() { return LastPictureFolderValue; }
void TAttribForm::SetLastPictureFolder(const QString &folder) { LastPictureFolderValue = folder; }

void TAttribForm::ReadLanguageTexts()
{
    // The built-in text stays in force when the language file or its key is absent. It has to be
    // set before BuildTopRow fills the region list.
    FPolygonText = QStringLiteral("Polygon");
    const QString path = TessaroGlobals().Param.InterfaceFolder + QStringLiteral("FEparam.Int");
    if (!QFileInfo::exists(path))
        return;
    const TIniFile language(path);
    FPolygonText = language.ReadString(QStringLiteral("formattrib"), QStringLiteral("ListRegionType"), FPolygonText);
}

void TAttribForm::ReadGallerySettings()
{
    const TTessaroGlobals &g = TessaroGlobals();
    const QString options = g.Param.InterfaceFolder + QStringLiteral("FrameParam.ini");
    // The gallery button stays hidden unless the options file says exactly "1". The filter is read
    // only in that case; otherwise the metafile default remains.
    FGalleryShown = false;
    FGalleryFilter = QStringLiteral("*.wmf|*.wmf");
    if (QFileInfo::exists(options)) {
        const TIniFile ini(options);
        FGalleryShown = ini.ReadString(QStringLiteral("main_info"), QStringLiteral("showgallery"), QStringLiteral("0")) ==
                        QStringLiteral("1");
        if (FGalleryShown)
            FGalleryFilter = ini.ReadString(QStringLiteral("main_info"), QStringLiteral("filtergallery"), FGalleryFilter);
    }
    ButtonGallery->setVisible(FGalleryShown);
    // The stored folder gets a closing slash first, because the name "gallery" may be appended
    // directly below and has to become a folder of its own.
    FGalleryFolder = SettingsStore().ReadString(g.Param.RegistryKey, QStringLiteral("GallCDPath"));
    if (!FGalleryFolder.isEmpty() && !FGalleryFolder.endsWith(u'/'))
        FGalleryFolder += u'/';
    // The comparison uses a lower-case copy, so the spelling of the stored path does not matter,
    // while the folder itself keeps its original case.
    const QString lower = FGalleryFolder.toLower();
    if (lower.contains(QStringLiteral("noctavel")) && !lower.contains(QStringLiteral("clipart")))
        FGalleryFolder += QStringLiteral("gallery");
    // An empty setting reaches this point unchanged, since neither the slash nor the subfolder is
    // added to an empty string. It then gets the default folder below the alternative root.
    if (FGalleryFolder.isEmpty())
        FGalleryFolder = g.Param.AlternativeRoot + QStringLiteral("Noctavel/gallery");
}

void TAttribForm::BuildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(BuildTopRow());
    // The page builders create their controls as children of FMiddle, so it must exist before they
    // are called. The text pages, the image pages and the line panel's home share this area, and
    // TypeChanged decides which of them is seen.
    FMiddle = new QWidget(this);
    auto *middle = new QVBoxLayout(FMiddle);
    middle->setContentsMargins(0, 0, 0, 0);
    middle->addWidget(BuildTextPages());
    middle->addWidget(BuildImagePages());
    // The home of the line panel for types without an outline tab. PlaceLinePanel moves the panel
    // between this widget and the outline tab and expects a box layout in both.
    FLineHome = new QWidget(FMiddle);
    auto *home = new QVBoxLayout(FLineHome);
    home->setContentsMargins(0, 0, 0, 0);
    home->addWidget(BuildLinePanel());
    home->addStretch();
    middle->addWidget(FLineHome);
    middle->addStretch();
    layout->addWidget(FMiddle, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    ButtonOk = new QPushButton(QStringLiteral("Ok"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton(CaptionTextOr(1, QStringLiteral("Cancel")), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonCancel);
    layout->addLayout(buttons);
    // Ok goes through OkClicked and not straight to accept, because the name and the picture file
    // are checked there and the state is written there. Cancel rejects without calling StoreState.
    connect(ButtonOk, &QPushButton::clicked, this, &TAttribForm::OkClicked);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The height includes the row of types; CollapseTypeRow takes that part away again when
    // neither the types nor the region list are shown.
    setFixedSize(542, 473);
}

QWidget *TAttribForm::BuildTopRow()
{
    auto *row = new QWidget(this);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto *nameGroup = new QGroupBox(CaptionTextOr(73, QStringLiteral("Object Name")), row);
    auto *nameLayout = new QVBoxLayout(nameGroup);
    EditShapeName = new QLineEdit(nameGroup);
    EditShapeName->setObjectName(QStringLiteral("EditShapeName"));
    nameLayout->addWidget(EditShapeName);
    nameLayout->addStretch();
    h->addWidget(nameGroup);

    static const char *const typeTexts[] = {"Contour", "Perforating line", "Constant Text", "Constant Image ",
                                            "Text From Data Base", "Image From Data Base"};
    TypeRadioGroup = new QGroupBox(CaptionTextOr(66, QStringLiteral("Type of object")), row);
    TypeRadioGroup->setObjectName(QStringLiteral("TypeRadioGroup"));
    auto *grid = new QGridLayout(TypeRadioGroup);
    TypeButtons = new QButtonGroup(TypeRadioGroup);
    const int entries = int(FState.TypeEntries.size());
    // Three types fit side by side in one row; other counts use two columns. Six types therefore
    // give (6 + 1) / 2 = 3 rows, with the first three in the left column.
    const int columns = entries == 3 ? 3 : 2;
    const int rows = (entries + columns - 1) / columns;
    for (int i = 0; i < entries; ++i) {
        // The type code, not the position, serves as button id, text index and caption offset.
        // Code 2 takes caption 69 and "Constant Text". Codes must lie within 0 to 5, the bounds of
        // the text table.
        const int code = FState.TypeEntries[size_t(i)];
        auto *b = new QRadioButton(CaptionTextOr(67 + code, QString::fromLatin1(typeTexts[code])), TypeRadioGroup);
        b->setObjectName(QStringLiteral("Type%1").arg(code));
        TypeButtons->addButton(b, code);
        grid->addWidget(b, i % std::max(rows, 1), i / std::max(rows, 1));
    }
    // idClicked answers clicks by the user and not setChecked. Code that checks a type button
    // itself, such as LoadState and ChooserChanged, therefore calls TypeChanged on its own.
    connect(TypeButtons, &QButtonGroup::idClicked, this, &TAttribForm::TypeChanged);
    h->addWidget(TypeRadioGroup, 1);

    GroupRegionType = new QGroupBox(CaptionTextOr(225, QStringLiteral("Type of region")), row);
    auto *regionLayout = new QVBoxLayout(GroupRegionType);
    ListRegionType = new QListWidget(GroupRegionType);
    ListRegionType->setObjectName(QStringLiteral("ListRegionType"));
    for (int i = 0; i < 6; ++i)
        ListRegionType->addItem(RegionTypeCaptions[i] < 0
                                    ? FPolygonText
                                    : CaptionTextOr(RegionTypeCaptions[i], QString::fromLatin1(RegionTypeDefaults[i])));
    ListRegionType->setCurrentRow(0);
    ListRegionType->setFixedHeight(80);
    regionLayout->addWidget(ListRegionType);
    // itemClicked is not sent by setCurrentRow, so loading a state does not run RegionTypeClicked
    // and the group visibility from the state is kept.
    connect(ListRegionType, &QListWidget::itemClicked, this, &TAttribForm::RegionTypeClicked);
    h->addWidget(GroupRegionType);
    GroupRegionType->hide();
    return row;
}

QWidget *TAttribForm::BuildTextPages()
{
    PageTextControl = new QTabWidget(FMiddle);
    PageTextControl->setObjectName(QStringLiteral("PageTextControl"));
    FTextFirstTab = new QWidget(PageTextControl);
    auto *text = new QHBoxLayout(FTextFirstTab);
    auto *left = new QVBoxLayout;
    MemoText = new QPlainTextEdit(FTextFirstTab);
    MemoText->setObjectName(QStringLiteral("MemoText"));
    MemoText->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    left->addWidget(MemoText, 1);
    text->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    // RadioGroup returns the box and hands the button group back through its reference argument.
    // The button ids are positions in the state's item list, which is what ItemIndex stores.
    GroupAlignMent = RadioGroup(QString(), FState.GroupAlignMent.Items, 1, AlignButtons, FTextFirstTab);
    GroupStartPoint = RadioGroup(CaptionTextOr(138, QStringLiteral("Starting Point")), FState.GroupStartPoint.Items, 1,
                                 StartButtons, FTextFirstTab);
    m_groupTextOut = RadioGroup(QStringLiteral("Text Out"), FState.m_groupTextOut.Items, 1, TextOutButtons,
                                FTextFirstTab);
    right->addWidget(GroupAlignMent);
    right->addWidget(GroupStartPoint);
    right->addWidget(m_groupTextOut);

    auto *fontGroup = new QGroupBox(CaptionTextOr(228, QStringLiteral("Text attributes")), FTextFirstTab);
    auto *fontGrid = new QGridLayout(fontGroup);
    TextFontButton = new QPushButton(CaptionTextOr(89, QStringLiteral("Font")), fontGroup);
    TextFontButton->setObjectName(QStringLiteral("TextFontButton"));
    ColorTextButton = new TColorBtn(fontGroup);
    ColorTextButton->setObjectName(QStringLiteral("ColorTextButton"));
    ColorTextLabel = ColourLabel(0, fontGroup);
    auto *label4 = new QLabel(CaptionTextOr(229, QStringLiteral("Label4")), fontGroup);
    CheckStrikeout = new QCheckBox(CaptionTextOr(230, QStringLiteral("CheckStrikeout")), fontGroup);
    CheckUnderline = new QCheckBox(CaptionTextOr(231, QStringLiteral("CheckUnderline")), fontGroup);
    fontGrid->addWidget(TextFontButton, 0, 0, 1, 2);
    fontGrid->addWidget(label4, 1, 0);
    fontGrid->addWidget(ColorTextButton, 1, 1);
    fontGrid->addWidget(ColorTextLabel, 1, 2);
    fontGrid->addWidget(CheckStrikeout, 2, 0, 1, 3);
    fontGrid->addWidget(CheckUnderline, 3, 0, 1, 3);
    right->addWidget(fontGroup);
    right->addStretch();
    text->addLayout(right);
    PageTextControl->addTab(FTextFirstTab, CaptionTextOr(237, QStringLiteral("Text")));

    auto *shadowTab = new QWidget(PageTextControl);
    auto *shadow = new QHBoxLayout(shadowTab);
    PaintBoxText = new TPaintBox(QSize(310, 220),
                                 [this](QPainter &p, const QSize &s) { PaintTextPreview(p, s); }, shadowTab);
    PaintBoxText->setObjectName(QStringLiteral("PaintBoxText"));
    // The preview gives way to the controls beside it: the tab is no wider than the dialog.
    PaintBoxText->setMinimumSize(120, 220);
    // TPaintBox fixed both limits at 310 by 220, so both are set anew: the width may now shrink to
    // 120 while the height stays 220.
    PaintBoxText->setMaximumSize(310, 220);
    PaintBoxText->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    shadow->addWidget(PaintBoxText, 1, Qt::AlignTop);
    auto *controls = new QVBoxLayout;
    CheckShadow = new QCheckBox(CaptionTextOr(239, QStringLiteral("Show Shadow")), shadowTab);
    QFont bold = CheckShadow->font();
    bold.setBold(true);
    CheckShadow->setFont(bold);
    auto *shadowGrid = new QGridLayout;
    EditDistShadow = IntSpin(1, 25, 1, false, shadowTab);
    EditDistShadow->setObjectName(QStringLiteral("EditDistShadow"));
    EditAngle = IntSpin(0, 360, 5, true, shadowTab);
    EditAngle->setObjectName(QStringLiteral("EditAngle"));
    ShadowButton = new TColorBtn(shadowTab);
    ShadowButton->setObjectName(QStringLiteral("ShadowButton"));
    LabelShadow = ColourLabel(0x808080, shadowTab);
    shadowGrid->addWidget(new QLabel(CaptionTextOr(240, QStringLiteral("Distance (pixels)")), shadowTab), 0, 0);
    shadowGrid->addWidget(EditDistShadow, 0, 1);
    shadowGrid->addWidget(new QLabel(CaptionTextOr(241, QStringLiteral("Angle (degrees)")), shadowTab), 1, 0);
    shadowGrid->addWidget(EditAngle, 1, 1);
    shadowGrid->addWidget(new QLabel(QStringLiteral("Color"), shadowTab), 2, 0);
    shadowGrid->addWidget(ShadowButton, 2, 1);
    shadowGrid->addWidget(LabelShadow, 2, 2);
    controls->addWidget(CheckShadow);
    controls->addLayout(shadowGrid);
    auto *outer = new QGroupBox(CaptionTextOr(250, QStringLiteral("Outline")), shadowTab);
    auto *outerGrid = new QGridLayout(outer);
    EditTextOuter = IntSpin(0, 20, 1, false, outer);
    EditTextOuter->setObjectName(QStringLiteral("EditTextOuter"));
    TextOuterButton = new TColorBtn(outer);
    TextOuterButton->setObjectName(QStringLiteral("TextOuterButton"));
    LabelTextOuter = ColourLabel(0x00FF00, outer);
    outerGrid->addWidget(new QLabel(CaptionTextOr(251, QStringLiteral("Width(pixels)")), outer), 0, 0);
    outerGrid->addWidget(EditTextOuter, 0, 1);
    outerGrid->addWidget(new QLabel(CaptionTextOr(252, QStringLiteral("Color")), outer), 1, 0);
    outerGrid->addWidget(TextOuterButton, 1, 1);
    outerGrid->addWidget(LabelTextOuter, 1, 2);
    controls->addWidget(outer);
    controls->addStretch();
    shadow->addLayout(controls);
    PageTextControl->addTab(shadowTab, CaptionTextOr(238, QStringLiteral("Shadow")));

    // Connected after both tabs are added, because adding the first tab already changes the
    // current index. TabChanged would then use image pages and a database group that have not been
    // built yet.
    connect(PageTextControl, &QTabWidget::currentChanged, this, &TAttribForm::TabChanged);
    connect(TextFontButton, &QPushButton::clicked, this, &TAttribForm::ChooseTextFont);
    connect(ColorTextButton, &QPushButton::clicked, this, [this] { ChooseLabelColor(ColorTextLabel); });
    connect(ShadowButton, &QPushButton::clicked, this, [this] { ChooseLabelColor(LabelShadow); });
    connect(TextOuterButton, &QPushButton::clicked, this, [this] { ChooseLabelColor(LabelTextOuter); });
    // The check boxes act on the memo's font directly, since that font is the one the preview
    // shows and StoreState saves.
    connect(CheckStrikeout, &QCheckBox::toggled, this, [this](bool on) {
        QFont f = MemoText->font();
        f.setStrikeOut(on);
        SetMemoFont(f);
    });
    connect(CheckUnderline, &QCheckBox::toggled, this, [this](bool on) {
        QFont f = MemoText->font();
        f.setUnderline(on);
        SetMemoFont(f);
    });
    connect(CheckShadow, &QCheckBox::toggled, PaintBoxText, qOverload<>(&QWidget::update));
    connect(EditDistShadow, &TSpinEditSingle::Changed, PaintBoxText, qOverload<>(&QWidget::update));
    connect(EditTextOuter, &TSpinEditSingle::Changed, PaintBoxText, qOverload<>(&QWidget::update));
    // The typed angle is limited before the preview repaints, so the preview does not draw with a
    // value above 360.
    connect(EditAngle, &TSpinEditSingle::Changed, this, [this] {
        KeepSpinWithinMaximum(EditAngle);
        PaintBoxText->update();
    });
    EditAngle->installEventFilter(this);
    PageTextControl->hide();
    return PageTextControl;
}

QWidget *TAttribForm::BuildImagePages()
{
    PageImageControl = new QTabWidget(FMiddle);
    PageImageControl->setObjectName(QStringLiteral("PageImageControl"));
    // English texts that remain when the language file or one of its keys is absent.
    QString firstTab = QStringLiteral("Image or Color"), secondTab = QStringLiteral("OutLine"),
            outline = QStringLiteral("Show Outline");
    const QString path = TessaroGlobals().Param.InterfaceFolder + QStringLiteral("FEparam.Int");
    if (QFileInfo::exists(path)) {
        const TIniFile language(path);
        const QString section = QStringLiteral("formattrib");
        firstTab = language.ReadString(section, QStringLiteral("PageImageControl1"), firstTab);
        secondTab = language.ReadString(section, QStringLiteral("PageImageControl2"), secondTab);
        outline = language.ReadString(section, QStringLiteral("CheckBoxShowOutline"), outline);
    }

    FImageFirstTab = new QWidget(PageImageControl);
    auto *tab = new QVBoxLayout(FImageFirstTab);
    GroupBoxImage = new QGroupBox(CaptionTextOr(76, QStringLiteral("Image File Name")), FImageFirstTab);
    auto *imageGrid = new QGridLayout(GroupBoxImage);
    ImageFileedit = new QLineEdit(GroupBoxImage);
    ImageFileedit->setObjectName(QStringLiteral("ImageFileedit"));
    ButtonTakeImage = new QPushButton(CaptionTextOr(77, QStringLiteral("Take Image ...")), GroupBoxImage);
    ButtonTakeImage->setObjectName(QStringLiteral("ButtonTakeImage"));
    ButtonFromClipboard = new QPushButton(CaptionTextOr(80, QStringLiteral("Take Image ...")), GroupBoxImage);
    ButtonFromClipboard->setObjectName(QStringLiteral("ButtonFromClipboard"));
    ButtonGallery = new QPushButton(CaptionTextOr(221, QStringLiteral("Take Image from ClipArt")), GroupBoxImage);
    ButtonGallery->setObjectName(QStringLiteral("ButtonGallery"));
    imageGrid->addWidget(ImageFileedit, 0, 0, 1, 3);
    imageGrid->addWidget(ButtonTakeImage, 1, 0);
    imageGrid->addWidget(ButtonFromClipboard, 1, 1);
    imageGrid->addWidget(ButtonGallery, 1, 2);
    tab->addWidget(GroupBoxImage);

    auto *row = new QHBoxLayout;
    static const char *const stretchTexts[] = {"Do not stretch", "Proportionally Stretch", "Stretch"};
    QStringList stretchItems;
    for (int i = 0; i < 3; ++i)
        stretchItems << CaptionTextOr(95 + i, QString::fromLatin1(stretchTexts[i]));
    CheckStretch = RadioGroup(CaptionTextOr(94, QStringLiteral("Image Stretch")), stretchItems, 1, StretchButtons,
                              FImageFirstTab);
    row->addWidget(CheckStretch);

    GroupShapeColor = new QGroupBox(CaptionTextOr(242, QStringLiteral("GroupShapeColor")), FImageFirstTab);
    auto *colourGrid = new QGridLayout(GroupShapeColor);
    ColorButton = new TColorBtn(GroupShapeColor);
    ColorButton->setObjectName(QStringLiteral("ColorButton"));
    LabelColorBack = ColourLabel(0xFFFFFF, GroupShapeColor);
    LabelBackGround = new QLabel(CaptionTextOr(75, QStringLiteral("Сolor (for empty Image only)")), GroupShapeColor);
    EndColorButton = new TColorBtn(GroupShapeColor);
    EndColorButton->setObjectName(QStringLiteral("EndColorButton"));
    LabelEndColor = ColourLabel(0xFFFFFF, GroupShapeColor);
    LabelEndColor2 = new QLabel(CaptionTextOr(245, QStringLiteral("End Color")), GroupShapeColor);
    LabelAngleGradient = new QLabel(CaptionTextOr(241, QStringLiteral("LabelAngleGradient")), GroupShapeColor);
    SpinEditGradient = IntSpin(0, 360, 5, true, GroupShapeColor);
    SpinEditGradient->setObjectName(QStringLiteral("SpinEditGradient"));
    PaintBoxGradient = new TPaintBox(QSize(77, 77),
                                     [this](QPainter &p, const QSize &s) { PaintGradientPreview(p, s); },
                                     GroupShapeColor);
    PaintBoxGradient->setObjectName(QStringLiteral("PaintBoxGradient"));
    colourGrid->addWidget(LabelBackGround, 0, 0, 1, 2);
    colourGrid->addWidget(ColorButton, 1, 0);
    colourGrid->addWidget(LabelColorBack, 1, 1);
    colourGrid->addWidget(LabelEndColor2, 2, 0, 1, 2);
    colourGrid->addWidget(EndColorButton, 3, 0);
    colourGrid->addWidget(LabelEndColor, 3, 1);
    colourGrid->addWidget(LabelAngleGradient, 4, 0);
    colourGrid->addWidget(SpinEditGradient, 4, 1);
    colourGrid->addWidget(PaintBoxGradient, 0, 2, 5, 1);
    row->addWidget(GroupShapeColor, 1);
    tab->addLayout(row);
    CheckGradient = new QCheckBox(CaptionTextOr(243, QStringLiteral("Gradient")), FImageFirstTab);
    CheckGradient->setObjectName(QStringLiteral("CheckGradient"));
    QFont bold = CheckGradient->font();
    bold.setBold(true);
    CheckGradient->setFont(bold);
    tab->addWidget(CheckGradient);
    tab->addStretch();
    PageImageControl->addTab(FImageFirstTab, firstTab);

    FOutlineTab = new QWidget(PageImageControl);
    auto *outlineLayout = new QVBoxLayout(FOutlineTab);
    outlineLayout->setContentsMargins(1, 5, 3, 10);
    CheckBoxShowOutline = new QCheckBox(outline, FOutlineTab);
    CheckBoxShowOutline->setObjectName(QStringLiteral("CheckBoxShowOutline"));
    outlineLayout->addWidget(CheckBoxShowOutline);
    outlineLayout->addStretch();
    PageImageControl->addTab(FOutlineTab, secondTab);

    connect(PageImageControl, &QTabWidget::currentChanged, this, &TAttribForm::TabChanged);
    connect(ButtonTakeImage, &QPushButton::clicked, this, &TAttribForm::TakeImage);
    connect(ButtonGallery, &QPushButton::clicked, this, &TAttribForm::TakeGallery);
    connect(ButtonFromClipboard, &QPushButton::clicked, this, &TAttribForm::TakeFromClipboard);
    connect(ColorButton, &QPushButton::clicked, this, [this] { ChooseLabelColor(LabelColorBack); });
    connect(EndColorButton, &QPushButton::clicked, this, [this] { ChooseLabelColor(LabelEndColor); });
    // GradientToggled also runs from LoadState, which calls it directly because setChecked sends
    // no signal when the value does not change.
    connect(CheckGradient, &QCheckBox::toggled, this, &TAttribForm::GradientToggled);
    connect(CheckBoxShowOutline, &QCheckBox::toggled, this, [this](bool on) {
        // The check box governs the line panel only while the panel sits on the outline tab. For a
        // perforating line the panel is in its other home and must stay visible whatever this box
        // says.
        if (PanelPerfoLine->parentWidget() == FOutlineTab)
            PanelPerfoLine->setVisible(on);
    });
    connect(SpinEditGradient, &TSpinEditSingle::Changed, this, [this] {
        KeepSpinWithinMaximum(SpinEditGradient);
        PaintBoxGradient->update();
    });
    SpinEditGradient->installEventFilter(this);
    PageImageControl->hide();
    return PageImageControl;
}

// Builds two movable parts: the line panel, which is returned, and the database group, which stays
// a hidden child of the dialog outside any layout until PlaceDatabaseGroup puts it on a page.
QWidget *TAttribForm::BuildLinePanel()
{
    PanelPerfoLine = new QFrame(FMiddle);
    PanelPerfoLine->setObjectName(QStringLiteral("PanelPerfoLine"));
    PanelPerfoLine->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(PanelPerfoLine);
    SBLineColor = new TColorBtn(PanelPerfoLine);
    SBLineColor->setObjectName(QStringLiteral("SBLineColor"));
    LabelLineColor = ColourLabel(0, PanelPerfoLine);
    ComboBoxLineType = new QComboBox(PanelPerfoLine);
    ComboBoxLineType->setObjectName(QStringLiteral("ComboBoxLineType"));
    ComboBoxLineType->addItems({CaptionTextOr(213, QStringLiteral("Solid")), CaptionTextOr(214, QStringLiteral("Dash"))});
    ComboBoxLineType->setCurrentIndex(0);
    auto *thick = new QGroupBox(CaptionTextOr(84, QStringLiteral("Line thickness")), PanelPerfoLine);
    auto *thickLayout = new QVBoxLayout(thick);
    EditLineThick = IntSpin(1, 20, 1, false, thick);
    EditLineThick->setObjectName(QStringLiteral("EditLineThick"));
    thickLayout->addWidget(EditLineThick);
    // The box height of 45 holds the thickest sample: 20 lines starting at y 17 end at y 36.
    PaintBoxLine = new TPaintBox(QSize(220, 45), [this](QPainter &p, const QSize &s) { PaintLinePreview(p, s); },
                                 PanelPerfoLine);
    PaintBoxLine->setObjectName(QStringLiteral("PaintBoxLine"));
    grid->addWidget(new QLabel(CaptionTextOr(82, QStringLiteral("Line color")), PanelPerfoLine), 0, 0);
    grid->addWidget(SBLineColor, 0, 1);
    grid->addWidget(LabelLineColor, 0, 2);
    grid->addWidget(new QLabel(CaptionTextOr(83, QStringLiteral("Type of line")), PanelPerfoLine), 1, 0);
    grid->addWidget(ComboBoxLineType, 1, 1, 1, 2);
    grid->addWidget(thick, 2, 0, 1, 3);
    grid->addWidget(PaintBoxLine, 3, 0, 1, 3);
    connect(SBLineColor, &QPushButton::clicked, this, [this] { ChooseLabelColor(LabelLineColor); });
    connect(ComboBoxLineType, &QComboBox::currentIndexChanged, PaintBoxLine, qOverload<>(&QWidget::update));
    connect(EditLineThick, &TSpinEditSingle::Changed, PaintBoxLine, qOverload<>(&QWidget::update));

    GroupBoxDB = new QGroupBox(FState.GroupBoxDBCaption, this);
    GroupBoxDB->setObjectName(QStringLiteral("GroupBoxDB"));
    auto *db = new QHBoxLayout(GroupBoxDB);
    ComboBoxTextDB = new QComboBox(GroupBoxDB);
    ComboBoxTextDB->setObjectName(QStringLiteral("ComboBoxTextDB"));
    ComboBoxImageDB = new QComboBox(GroupBoxDB);
    ComboBoxImageDB->setObjectName(QStringLiteral("ComboBoxImageDB"));
    ButtonSelRecord = new QPushButton(CaptionTextOr(149, QStringLiteral("Select record")), GroupBoxDB);
    ButtonSelRecord->setObjectName(QStringLiteral("ButtonSelRecord"));
    db->addWidget(ComboBoxTextDB, 1);
    db->addWidget(ComboBoxImageDB, 1);
    db->addWidget(ButtonSelRecord);
    // SelectRecord is tested at the click and not here, because the caller assigns it after the
    // constructor has finished.
    connect(ButtonSelRecord, &QPushButton::clicked, this, [this] {
        if (SelectRecord)
            SelectRecord();
    });
    GroupBoxDB->hide();
    PanelPerfoLine->hide();
    return PanelPerfoLine;
}

// ---------------------------------------------------------------- state in and out

void TAttribForm::LoadState()
{
    // Meant to run once, from the constructor: the combo boxes are filled by appending, so a
    // second call would list their entries twice. FShown is still false here, which keeps
    // TypeChanged from resetting the font or renaming the object.
    const TAttribFormState &s = FState;
    EditShapeName->setText(s.EditShapeName);
    const int type = s.SelectedType();
    if (type >= 0)
        CheckButton(TypeButtons, type);
    TypeRadioGroup->setVisible(s.TypeListVisible);
    GroupRegionType->setVisible(s.GroupRegionTypeVisible);
    // There are six region rows, so a stored index outside 0 to 5 is pulled to the nearest valid
    // one.
    ListRegionType->setCurrentRow(std::clamp(s.ListRegionType, 0, 5));

    GroupBoxDB->setTitle(s.GroupBoxDBCaption);
    ComboBoxTextDB->addItems(s.ComboBoxTextDB.Items);
    // Adding entries to an empty combo box selects the first one. Setting the index afterwards
    // restores the stored choice, and -1 clears the selection.
    ComboBoxTextDB->setCurrentIndex(s.ComboBoxTextDB.ItemIndex);
    ComboBoxImageDB->addItems(s.ComboBoxImageDB.Items);
    ComboBoxImageDB->setCurrentIndex(s.ComboBoxImageDB.ItemIndex);

    ImageFileedit->setText(s.ImageFileedit);
    CheckButton(StretchButtons, std::clamp(s.CheckStretch, 0, 2));
    SetLabelColour(LabelColorBack, s.LabelColorBack);
    SetLabelColour(LabelEndColor, s.LabelEndColor);
    SpinEditGradient->SetValue(float(s.SpinEditGradient.Value()));
    CheckGradient->setChecked(s.CheckGradient);
    // An unchecked state equals the box's initial value and sends no toggled signal, so the titles
    // and the end colour controls are brought into line by this call.
    GradientToggled();
    CheckBoxShowOutline->setChecked(s.CheckBoxShowOutline);

    // The text record keeps its lines apart with CR LF; the memo with LF.
    QString memo = s.MemoText;
    MemoText->setPlainText(memo.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // The font is set before the colour swatch, and both steps lead to the memo's look;
    // UpdateMemoBackground runs again on first show, when the loaded colour is in place.
    SetMemoFont(DialogFontToQFont(s.MemoFont));
    SetLabelColour(ColorTextLabel, s.MemoFont.Color);
    CheckButton(AlignButtons, s.GroupAlignMent.ItemIndex);
    GroupAlignMent->setVisible(s.GroupAlignMent.Visible);
    CheckButton(StartButtons, s.GroupStartPoint.ItemIndex);
    GroupStartPoint->setVisible(s.GroupStartPoint.Visible);
    CheckButton(TextOutButtons, s.m_groupTextOut.ItemIndex);
    m_groupTextOut->setVisible(s.m_groupTextOut.Visible);
    CheckShadow->setChecked(s.CheckShadow);
    EditDistShadow->SetValue(float(s.EditDistShadow.Value()));
    EditAngle->SetValue(float(s.EditAngle.Value()));
    SetLabelColour(LabelShadow, s.LabelShadow);
    EditTextOuter->SetValue(float(s.EditTextOuter.Value()));
    SetLabelColour(LabelTextOuter, s.LabelTextOuter);

    SetLabelColour(LabelLineColor, s.LabelLineColor);
    ComboBoxLineType->setCurrentIndex(std::clamp(s.ComboBoxLineType, 0, 1));
    EditLineThick->SetValue(float(s.EditLineThick.Value()));
    // Comes last because it chooses pages from controls filled above, such as the outline check
    // box. Without a selected type the code is negative and all pages stay hidden.
    TypeChanged(type);
}

void TAttribForm::StoreState()
{
    TAttribFormState &s = FState;
    s.EditShapeName = EditShapeName->text();
    const int type = CurrentType();
    // Turns the type code back into a position in TypeEntries. With entries 2 and 3 a checked code
    // of 3 gives index 1; with no button checked, the search fails and -1 is stored.
    const auto it = std::find(s.TypeEntries.begin(), s.TypeEntries.end(), type);
    s.TypeIndex = it == s.TypeEntries.end() ? -1 : int(it - s.TypeEntries.begin());
    s.ListRegionType = ListRegionType->currentRow();
    s.ComboBoxTextDB.ItemIndex = ComboBoxTextDB->currentIndex();
    s.ComboBoxImageDB.ItemIndex = ComboBoxImageDB->currentIndex();

    s.ImageFileedit = ImageFileedit->text();
    s.CheckStretch = StretchButtons->checkedId();
    s.LabelColorBack = LabelColour(LabelColorBack);
    s.CheckGradient = CheckGradient->isChecked();
    s.LabelEndColor = LabelColour(LabelEndColor);
    // SpinValue takes the number from the text, so an angle typed just before Ok is stored even if
    // the control has not taken it over as its value.
    s.SpinEditGradient.SetValue(SpinValue(SpinEditGradient));
    s.CheckBoxShowOutline = CheckBoxShowOutline->isChecked();

    const QFont font = MemoText->font();
    s.MemoFont.Name = font.family();
    s.MemoFont.Size = font.pointSize();
    s.MemoFont.Style = StyleOf(font);
    s.MemoFont.Color = LabelColour(ColorTextLabel);
    // Reverses the conversion in LoadState: the memo's "a", LF, "b" is stored with CR LF between
    // the two lines.
    s.MemoText = MemoText->toPlainText().replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    // Choices are stored for hidden groups too, so switching the type or region back and forth
    // does not lose them. An empty group gives -1.
    s.GroupAlignMent.ItemIndex = AlignButtons->checkedId();
    s.GroupStartPoint.ItemIndex = StartButtons->checkedId();
    s.m_groupTextOut.ItemIndex = TextOutButtons->checkedId();
    s.CheckShadow = CheckShadow->isChecked();
    s.EditDistShadow.SetValue(SpinValue(EditDistShadow));
    s.EditAngle.SetValue(SpinValue(EditAngle));
    s.LabelShadow = LabelColour(LabelShadow);
    s.EditTextOuter.SetValue(SpinValue(EditTextOuter));
    s.LabelTextOuter = LabelColour(LabelTextOuter);

    s.LabelLineColor = LabelColour(LabelLineColor);
    s.ComboBoxLineType = ComboBoxLineType->currentIndex();
    s.EditLineThick.SetValue(SpinValue(EditLineThick));
}

int TAttribForm::CurrentType() const { return TypeButtons->checkedId(); }

// ---------------------------------------------------------------- showing

bool TAttribForm::Execute() { return exec() == QDialog::Accepted; }

void TAttribForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog can be shown again after being hidden. The steps below must run once: a repeat
    // would add a second chooser, connect the clipboard twice and shrink the window again.
    if (FShown)
        return;
    // Set before FShown, so the first change of type made by the user resets the memo font.
    FState.FontResetFlag = true;
    if (CurrentType() == otConstantText)
        MemoText->setFocus();
    UpdateMemoBackground();
    FShown = true;
    // SelectRecord is known only now, as it is assigned between construction and showing. Without
    // it the button would do nothing, so it is hidden.
    ButtonSelRecord->setVisible(bool(SelectRecord));
    UpdateClipboardButton();
    // Keeps the clipboard button current while the dialog is open, so copying a picture in another
    // program enables it at once.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &TAttribForm::UpdateClipboardButton);
    BuildChooser();
    // Hiding the group does not clear its choice; StoreState still reads the checked starting
    // point.
    GroupStartPoint->hide();
    // isVisible gives a true answer here because the children are already shown when the show
    // event arrives. In the constructor it would be false for every control.
    if (!TypeRadioGroup->isVisible() && !GroupRegionType->isVisible())
        CollapseTypeRow();
}

void TAttribForm::CollapseTypeRow()
{
    // Gives up the height that the hidden type group would have needed, but keeps at least 200.
    // With a hint of 90 the window goes from 473 to 383.
    const int lost = TypeRadioGroup->sizeHint().height();
    setFixedSize(width(), std::max(height() - lost, 200));
}

void TAttribForm::BuildChooser()
{
    const int type = CurrentType();
    // Offers "constant" or "from database" beside the region list. It is left out when that list
    // is hidden, when the type is neither text nor picture, or when the matching database list is
    // empty.
    if (!GroupRegionType->isVisible())
        return;
    const bool text = type == otConstantText || type == otDatabaseText;
    const bool picture = type == otConstantImage || type == otDatabaseImage;
    if (!(text && ComboBoxTextDB->count() > 0) && !(picture && ComboBoxImageDB->count() > 0))
        return;
    const QStringList items = text ? QStringList{CaptionTextOr(69, QStringLiteral("Constant Text")),
                                                 CaptionTextOr(71, QStringLiteral("Text From Data Base"))}
                                   : QStringList{CaptionTextOr(70, QStringLiteral("Constant Image ")),
                                                 CaptionTextOr(72, QStringLiteral("Image From Data Base"))};
    Chooser = RadioGroup(QString(), items, 1, ChooserButtons, GroupRegionType->parentWidget());
    Chooser->setObjectName(QStringLiteral("Chooser"));
    Chooser->setFixedWidth(200);
    // Placed directly to the right of the region list, in the same row that BuildTopRow made.
    if (auto *row = qobject_cast<QHBoxLayout *>(GroupRegionType->parentWidget()->layout()))
        row->insertWidget(row->indexOf(GroupRegionType) + 1, Chooser);
    // Id 0 stands for the constant kind and id 1 for the database kind; ChooserChanged relies on
    // this order of the items.
    CheckButton(ChooserButtons, type == otDatabaseText || type == otDatabaseImage ? 1 : 0);
    Chooser->show();
    connect(ChooserButtons, &QButtonGroup::idClicked, this, &TAttribForm::ChooserChanged);
}

void TAttribForm::ChooserChanged()
{
    const int type = CurrentType();
    const bool fromDatabase = ChooserButtons->checkedId() == 1;
    // A database type has the code of its constant counterpart plus 2, as their captions show: 69
    // and 71 for text, 70 and 72 for pictures. The switch thus keeps text as text and picture as
    // picture.
    int wanted = type;
    if (fromDatabase && (type == otConstantText || type == otConstantImage))
        wanted = type + 2;
    else if (!fromDatabase && (type == otDatabaseText || type == otDatabaseImage))
        wanted = type - 2;
    // Clicking the entry that is already active must not reach TypeChanged, which would reset the
    // font and ask for a new name.
    if (wanted == type)
        return;
    if (QAbstractButton *b = TypeButtons->button(wanted))
        b->setChecked(true);
    // Checking the button in code sends no idClicked, so the pages are switched by this direct
    // call.
    TypeChanged(wanted);
}

// ---------------------------------------------------------------- type and pages

void TAttribForm::TypeChanged(int code)
{
    // Everything is hidden first and the chosen type then shows its own parts, so no part of the
    // previous type can remain.
    PageTextControl->hide();
    PageImageControl->hide();
    GroupBoxDB->hide();
    PanelPerfoLine->hide();
    if (FShown) {
        // A change of type by the user puts the memo at Times New Roman 12 while keeping bold,
        // italic and the other styles. A false flag skips this for one change and is then raised
        // again.
        if (FState.FontResetFlag) {
            QFont f = MemoText->font();
            f.setFamily(QStringLiteral("Times New Roman"));
            f.setPointSize(12);
            SetMemoFont(f);
        } else
            FState.FontResetFlag = true;
    }
    const bool picture = code == otConstantImage || code == otDatabaseImage;
    // Has to come before the switch: giving a widget a new parent hides it, so a panel shown
    // earlier would vanish with the move.
    PlaceLinePanel(picture);
    switch (code) {
    case otPerforatingLine:
        // Choosing this type sets the line to thickness 1 and Solid, whatever the controls held
        // before.
        EditLineThick->SetValue(1);
        ComboBoxLineType->setCurrentIndex(0);
        PanelPerfoLine->show();
        PaintBoxLine->update();
        break;
    case otConstantText:
        // With no widget to replace, the call returns at once and the database group stays where
        // it is.
        PlaceDatabaseGroup(FTextFirstTab, nullptr);
        PageTextControl->show();
        MemoText->show();
        break;
    case otConstantImage:
        PlaceDatabaseGroup(FImageFirstTab, nullptr);
        PageImageControl->show();
        GroupBoxImage->show();
        break;
    case otDatabaseText:
        PageTextControl->show();
        // The hidden memo is also the sign by which TabChanged recognises a database text, so it
        // must be hidden before that call at the end.
        MemoText->hide();
        PlaceDatabaseGroup(FTextFirstTab, MemoText);
        ComboBoxTextDB->show();
        ComboBoxImageDB->hide();
        break;
    case otDatabaseImage:
        PageImageControl->show();
        // As with the memo, TabChanged takes the hidden file name group to mean a picture from the
        // database.
        GroupBoxImage->hide();
        PlaceDatabaseGroup(FImageFirstTab, GroupBoxImage);
        ComboBoxImageDB->show();
        ComboBoxTextDB->hide();
        break;
    default: break;
    }
    // The database group was hidden above and is shown here when the new type and the current tab
    // call for it.
    TabChanged();
    // Asks for a name that suits the new type once the dialog is on screen. The name goes into the
    // state immediately, not at Ok, and replaces what was typed in the name field.
    if (FShown && FState.RenameForType) {
        FState.EditShapeName = FState.RenameForType(code);
        EditShapeName->setText(FState.EditShapeName);
    }
}

void TAttribForm::PlaceLinePanel(bool onOutlineTab)
{
    QWidget *home = onOutlineTab ? FOutlineTab : FLineHome;
    // A panel already in the right place is not inserted again, which keeps its visibility and its
    // position in the layout.
    if (PanelPerfoLine->parentWidget() != home) {
        PanelPerfoLine->setParent(home);
        // On the outline tab the panel goes below the check box at position 0. In the other home
        // it comes first, above the stretch.
        static_cast<QBoxLayout *>(home->layout())->insertWidget(onOutlineTab ? 1 : 0, PanelPerfoLine);
    }
    // After the move the panel is hidden, so its visibility is set from the check box. For the
    // other home TypeChanged shows it when the type is the perforating line.
    if (onOutlineTab)
        PanelPerfoLine->setVisible(CheckBoxShowOutline->isChecked());
}

void TAttribForm::PlaceDatabaseGroup(QWidget *page, QWidget *replaced)
{
    // The second argument only says whether the group is wanted on the page; the caller hides the
    // replaced widget itself.
    if (!replaced)
        return;
    // The group serves both text and pictures, so it moves to the page in use. At position 0 it
    // stands left of the memo column on the text page and on top of the image page.
    if (GroupBoxDB->parentWidget() != page) {
        GroupBoxDB->setParent(page);
        auto *layout = page->layout();
        if (auto *box = qobject_cast<QBoxLayout *>(layout))
            box->insertWidget(0, GroupBoxDB);
        else if (auto *h = page->findChild<QHBoxLayout *>())
            h->insertWidget(0, GroupBoxDB);
    }
    GroupBoxDB->raise();
}

void TAttribForm::TabChanged()
{
    // isVisibleTo asks whether a control would be seen if the dialog were shown. That gives the
    // right answer during construction too, when plain isVisible would always be false.
    const bool textDb = PageTextControl->isVisibleTo(this) && PageTextControl->currentIndex() == 0 &&
                        !MemoText->isVisibleTo(this);
    const bool imageDb = PageImageControl->isVisibleTo(this) && PageImageControl->currentIndex() == 0 &&
                         !GroupBoxImage->isVisibleTo(this);
    // The group belongs to the first tab, so it goes away on the shadow or outline tab and for
    // constant types, and returns with the first tab.
    GroupBoxDB->setVisible(textDb || imageDb);
}

void TAttribForm::RegionTypeClicked()
{
    const int row = ListRegionType->currentRow();
    // The alignment choice belongs to the first row, the rectangle, and the "Text Out" choice to
    // the second, the ellipse. The other shapes show neither.
    GroupAlignMent->setVisible(row == 0);
    m_groupTextOut->setVisible(row == 1);
    GroupStartPoint->hide();
    // The first click on a region shape selects the first starting point; later clicks leave that
    // choice alone.
    if (!FRegionTypeClicked) {
        FRegionTypeClicked = true;
        CheckButton(StartButtons, 0);
    }
}

// ---------------------------------------------------------------- pictures

void TAttribForm::TakePictureFile(const QString &filter, const QString &folder, bool rememberFolder)
{
    bool confirmed = false;
    const QString file = ChoosePicture ? ChoosePicture(filter, folder, confirmed) : QString();
    // Only a confirmed dialog moves the remembered folder. The gallery passes false, so a visit
    // there does not change where "Take Image" opens next.
    if (confirmed && rememberFolder && !file.isEmpty())
        LastPictureFolderValue = QFileInfo(file).absolutePath();
    // The field changes only for an existing regular file; an empty name, a folder or a vanished
    // file leaves the old text standing.
    if (!file.isEmpty() && QFileInfo(file).isFile())
        ImageFileedit->setText(file);
}

void TAttribForm::TakeImage()
{
    QString filter;
    // Both a failure and an empty result lead to the built-in filter, so the dialog never opens
    // without file types.
    if (!SetPictureDialogFilter(filter) || filter.isEmpty())
        filter = DefaultPictureFilter;
    // The remembered folder is used if it is still a folder on disk. At the first use it is empty,
    // and after a removed drive it no longer exists; the program folder then takes its place.
    const QString last = LastPictureFolderValue;
    const QString folder = !last.trimmed().isEmpty() && QFileInfo(last).isDir() ? last
                                                                                 : TessaroGlobals().Param.ProgramFolder;
    TakePictureFile(filter, folder, true);
}

void TAttribForm::TakeGallery()
{
    // The folder comes from the settings or a default and may not exist on this machine, so it is
    // tested on each click and not just when the dialog opens.
    if (!QFileInfo(FGalleryFolder).isDir()) {
        ShowMessage(MessageTextOr(84, QStringLiteral("The clip-art gallery folder is missing.")));
        return;
    }
    TakePictureFile(FGalleryFilter, FGalleryFolder, false);
}

void TAttribForm::UpdateClipboardButton()
{
    // The clipboard can be without data, so the pointer is tested before it is asked for a
    // picture.
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ButtonFromClipboard->setEnabled(data && data->hasImage());
}

void TAttribForm::TakeFromClipboard()
{
    const QString failed = MessageTextOr(104, QStringLiteral("The clipboard holds no picture."));
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    // Tested again although the button is disabled without a picture, and tested before the name
    // is asked, so the user does not type a name for nothing.
    if (!data || !data->hasImage()) {
        ShowMessage(failed);
        return;
    }
    QString name;
    // Cancelling the question ends the action quietly, with no message and no change.
    if (!DialogService().InputQuery(QString(), MessageTextOr(48, QStringLiteral("Name of the picture:")), name))
        return;
    const QImage picture = QGuiApplication::clipboard()->image();
    // The picture is fetched after the question, and the clipboard may have changed while the user
    // was typing. An empty picture is caught here.
    if (picture.width() == 0) {
        ShowMessage(failed);
        return;
    }
    // The typed name is only a file name inside the work folder.
    const QString base = QFileInfo(name.trimmed()).fileName();
    // A typed "a/sky" has become "sky", and "a/" has become empty. Empty names and the two folder
    // names "." and ".." are refused, since they name no picture file.
    if (base.isEmpty() || base == QStringLiteral(".") || base == QStringLiteral("..")) {
        ShowMessage(failed);
        return;
    }
    // The extension is always added: " sky " becomes "sky.bmp" and "sky.bmp" becomes
    // "sky.bmp.bmp". The parts are joined without a separator, so WorkFolder has to end with one.
    const QString path = TessaroGlobals().Param.WorkFolder + base + QStringLiteral(".bmp");
    // Creates the work folder if needed. A file of the same name is overwritten without a
    // question. The field is set only after a successful save, so it never names a picture that
    // was not written here.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !picture.save(path, "BMP")) {
        ShowMessage(failed);
        return;
    }
    ImageFileedit->setText(path);
}

// ---------------------------------------------------------------- colours, font, gradient

void TAttribForm::ChooseLabelColor(QLabel *label)
{
    // The swatch supplies the starting colour, and a cancelled choice leaves it and the previews
    // alone.
    QColor colour = ColorRefToQColor(LabelColour(label));
    if (!DialogService().ChooseColor(colour))
        return;
    SetLabelColour(label, QColorToColorRef(colour));
    if (label == ColorTextLabel)
        UpdateMemoBackground();
    // A swatch may belong to any of the previews, so all three are repainted instead of tracking
    // which label feeds which one.
    PaintBoxText->update();
    PaintBoxGradient->update();
    PaintBoxLine->update();
}

void TAttribForm::ChooseTextFont()
{
    QFont font = MemoText->font();
    // Returns without a change when no chooser is set or the user cancels.
    if (!ChooseFont || !ChooseFont(font))
        return;
    // Strikeout and underline are decided by the two check boxes, not by the font dialog, so the
    // boxes and the font agree after the choice.
    font.setStrikeOut(CheckStrikeout->isChecked());
    font.setUnderline(CheckUnderline->isChecked());
    SetMemoFont(font);
}

void TAttribForm::SetMemoFont(const QFont &font)
{
    // The memo is where the font is kept, so font changes go through this method; the preview is
    // then repainted with the same font.
    MemoText->setFont(font);
    UpdateMemoBackground();
    PaintBoxText->update();
}

void TAttribForm::UpdateMemoBackground()
{
    // White text would vanish on the usual white memo.
    const bool white = LabelColour(ColorTextLabel) == 0xFFFFFF;
    QPalette p = MemoText->palette();
    // Exactly pure white text gets a black background; a nearly white colour keeps the white one.
    // PaintTextPreview fills its box with this Base colour, so the preview follows.
    p.setColor(QPalette::Base, white ? Qt::black : Qt::white);
    p.setColor(QPalette::Text, ColorRefToQColor(LabelColour(ColorTextLabel)));
    MemoText->setPalette(p);
    PaintBoxText->update();
}

void TAttribForm::GradientToggled()
{
    const bool on = CheckGradient->isChecked();
    GroupShapeColor->setTitle(on ? CaptionTextOr(243, QStringLiteral("Gradient"))
                                 : CaptionTextOr(242, QStringLiteral("GroupShapeColor")));
    // Without a gradient the one colour serves as background for an empty picture; with a gradient
    // the same swatch is its start colour, so only the label text changes.
    LabelBackGround->setText(on ? CaptionTextOr(244, QStringLiteral("Start Color"))
                                : CaptionTextOr(75, QStringLiteral("Сolor (for empty Image only)")));
    // The end colour, the angle and the preview have a meaning only for a gradient. Their values
    // are kept while hidden and still stored.
    for (QWidget *w : {static_cast<QWidget *>(EndColorButton), static_cast<QWidget *>(LabelEndColor),
                       static_cast<QWidget *>(LabelEndColor2), static_cast<QWidget *>(SpinEditGradient),
                       static_cast<QWidget *>(LabelAngleGradient), PaintBoxGradient})
        w->setVisible(on);
    PaintBoxGradient->update();
}

void TAttribForm::KeepSpinWithinMaximum(TSpinEditSingle *spin)
{
    bool number = false;
    const int typed = spin->text().trimmed().toInt(&number);
    // Typing 400 into an angle field turns into 360. Text that is no number is left alone, so the
    // user can empty the field while typing; eventFilter settles that when the focus leaves.
    if (number && typed > int(spin->MaxValue))
        spin->SetValue(spin->MaxValue);
}

bool TAttribForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == EditAngle || watched == SpinEditGradient) {
        auto *spin = static_cast<TSpinEditSingle *>(watched);
        // Returning true swallows the key, so a minus sign cannot be typed into the angle fields.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->text() == QStringLiteral("-"))
            return true;
        if (event->type() == QEvent::FocusOut) {
            bool number = false;
            spin->text().trimmed().toInt(&number);
            // A field left empty or half typed becomes "0" when the focus leaves. The event is
            // still passed on, so the control does its own work with a valid number.
            if (!number)
                spin->setText(QStringLiteral("0"));
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- previews

void TAttribForm::PaintLinePreview(QPainter &painter, const QSize &size) const
{
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    QPen pen(ColorRefToQColor(LabelColour(LabelLineColor)));
    // Thickness is built from one-pixel lines and not from a thicker pen, because Qt scales the
    // dashes with the pen width; this way the dash pattern stays the same at every thickness.
    pen.setWidth(1);
    pen.setStyle(ComboBoxLineType->currentIndex() == 1 ? Qt::DashLine : Qt::SolidLine);
    painter.setPen(pen);
    const int thickness = std::clamp(SpinValue(EditLineThick), 1, 20);
    // Thickness 3 draws lines at y 17, 18 and 19, so the sample grows downwards from a fixed top
    // edge.
    for (int k = 0; k < thickness; ++k)
        painter.drawLine(7, 17 + k, size.width() - 14, 17 + k);
}

void TAttribForm::PaintTextPreview(QPainter &painter, const QSize &size) const
{
    painter.fillRect(QRect(QPoint(0, 0), size), MemoText->palette().color(QPalette::Base));
    QFont font = MemoText->font();
    const int points = font.pointSize() > 0 ? font.pointSize() : 12;
    // Converts the point size to pixels with the factor of the design units, so the preview is
    // sized in those units and not by the screen's own resolution. The bound of 1 keeps the size
    // valid.
    font.setPixelSize(std::max(1, int(std::lround(points * DesignPixelsPerScreenPixel))));
    // The inset from the left and top edge, chosen by size so that large samples still fit: 12
    // points give 36, 20 give 19, 48 give 16 and 72 give 14, with whole-number division.
    const int p = points <= 16 ? 3 * points : points <= 35 ? points - 1 : points <= 71 ? points / 3 : points / 5;
    painter.setFont(font);
    const QString sample = QStringLiteral("Aa Bb Cc");
    const int baseline = p + QFontMetrics(font).ascent();
    if (CheckShadow->isChecked()) {
        // The angle starts straight down and turns towards the right: distance 10 at 0 degrees
        // shifts the shadow by (0, 10), at 90 degrees by (10, 0) and at 45 degrees by (7, 7).
        const double a = SpinValue(EditAngle) * M_PI / 180.0;
        const int distance = SpinValue(EditDistShadow);
        painter.setPen(ColorRefToQColor(LabelColour(LabelShadow)));
        painter.drawText(p + int(std::lround(distance * std::sin(a))), baseline + int(std::lround(distance * std::cos(a))),
                         sample);
    }
    const int outline = SpinValue(EditTextOuter);
    if (outline > 0) {
        // The pen runs along the glyph edges, half inside and half outside. The text is drawn last
        // and covers the inner half, so the order shadow, outline, text has to stay.
        QPainterPath path;
        path.addText(p, baseline, font, sample);
        painter.strokePath(path, QPen(ColorRefToQColor(LabelColour(LabelTextOuter)), outline));
    }
    painter.setPen(ColorRefToQColor(LabelColour(ColorTextLabel)));
    painter.drawText(p, baseline, sample);
}

void TAttribForm::PaintGradientPreview(QPainter &painter, const QSize &size) const
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        // The inner block ends the device context before the picture is drawn, so all its output
        // has reached the picture and nothing still paints on it.
        TDc dc(&picture);
        GradientFill(dc, picture.rect(), LabelColour(LabelColorBack), LabelColour(LabelEndColor),
                     SpinValue(SpinEditGradient), 255);
    }
    painter.drawImage(0, 0, picture);
}

// ---------------------------------------------------------------- closing

void TAttribForm::OkClicked()
{
    // NameUsed is optional; without it no name is refused. A failed check shows a message, puts
    // the focus on the field at fault and returns before StoreState, so the dialog stays open and
    // the state is not written.
    if (FState.NameUsed && FState.NameUsed(EditShapeName->text())) {
        MessageBox(MessageTextOr(71, QStringLiteral("A region of that name exists already.")), QString(), MB_OK);
        EditShapeName->setFocus();
        return;
    }
    // A picture file matters for the constant image alone; a file name left over from another type
    // does not block Ok.
    if (CurrentType() == otConstantImage && !PictureFileReadable()) {
        MessageBox(QStringLiteral("The picture \"%1\" cannot be read.").arg(ImageFileedit->text()), QString(), MB_OK);
        ImageFileedit->setFocus();
        return;
    }
    StoreState();
    accept();
}

bool TAttribForm::PictureFileReadable() const
{
    // An empty name keeps the region's colour, and the name the region came with was read
    // before; a new name must name a picture this program can read.
    const QString file = ImageFileedit->text();
    // FState still holds the opening name here, because StoreState overwrites it only after this
    // check has passed.
    if (file.isEmpty() || file == FState.ImageFileedit)
        return true;
    QImage picture;
    // The picture is really decoded, not judged by its extension, and then dropped. The file test
    // comes first, so the reader is not called for a folder or a name that does not exist.
    return QFileInfo(file).isFile() && LoadPicture(picture, file) && !picture.isNull();
}

void TAttribForm::keyPressEvent(QKeyEvent *event)
{
    // Escape closes without StoreState, as the Cancel button does.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TAttribForm::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        static const char *const topics[] = {"graphic_objects", "inserting_text", "inserting_image"};
        const int type = CurrentType();
        // Types 1 to 3 have a help topic, found at type - 1: type 2, the constant text, opens
        // "inserting_text". Other types, or an absent topic list, open nothing, yet the key still
        // counts as handled.
        if (type >= 1 && type <= 3 && QFileInfo::exists(TessaroGlobals().Param.HelpFolder + QStringLiteral("topics.ini")))
            ShowHelpTopic(QString::fromLatin1(topics[type - 1]));
        event->accept();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

// ---------------------------------------------------------------- the program's dialog

bool TAttribFormDialog::Execute(TAttribFormState &state)
{
    // The form works on the caller's state by reference, and exec keeps it within this call, so
    // the state outlives it.
    TAttribForm form(state, QApplication::activeWindow());
    // Assigned before Execute, because showEvent decides from it whether the record button is
    // shown.
    form.SelectRecord = SelectRecord;
    return form.Execute();
}
