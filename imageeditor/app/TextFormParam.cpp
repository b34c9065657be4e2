/*
 * Edits one text record in a modal dialog: LoadRecord spreads it over the controls, and SaveRecord
 * gathers it again after OK. The font name, size, bold, italic and text colour are kept in
 * members, because the memo shows the font with a mapped face and a limited size. Underline and
 * strikeout are read from the memo's font, and the shadow and outline colours from the palettes of
 * their swatches. Changes to font, colour or effects request a repaint of the preview, which is
 * drawn from this same state.
 */
#include "imageeditor/app/TextFormParam.h"

#include "imageeditor/app/NvSpinEdit.h"
#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/CoreTexts.h"
#include "platform/gdi/Dc.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/Numbers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The preview draws this sample whatever the memo holds, so typing in the memo needs no repaint.
const QString PreviewText = QStringLiteral("Aa Bb Cc");
constexpr int PreviewWidth = 265, PreviewHeight = 218;

// The preview box: paints the picture its dialog makes.
class TPaintBox : public QWidget {
public:
    TPaintBox(QWidget *Parent, std::function<QImage()> Picture) : QWidget(Parent), FPicture(std::move(Picture))
    {
        setFixedSize(PreviewWidth, PreviewHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter P(this);
        // The picture is made anew for each paint, so calling update() on the box is enough to
        // show changed settings.
        P.drawImage(0, 0, FPicture());
    }

private:
    std::function<QImage()> FPicture;
};

// The angle field takes any text but the minus key; what is not a number becomes 0 on leaving.
class TAngleEdit : public TNvSpinEdit {
public:
    using TNvSpinEdit::TNvSpinEdit;
    // Letters get through and EditorEnabled is not consulted, so code that reads this field's text
    // has to expect something other than a number.
    bool IsValidKey(QChar Key) const override { return Key != u'-' && Key != u'\r'; }
};

QColor WindowColor(quint32 C)
{
    // The mask keeps the 24 colour bits and drops whatever the record carries in the top byte.
    return ColorRefToQColor(C & 0xFFFFFF);
}

bool WholeNumber(const QString &Text, int &Value)
{
    // Unlike TNvSpinEdit::Value, which answers with the minimum, this tells a failed parse apart
    // from a real number.
    return TryStrToInt(Text.trimmed(), Value);
}

QGroupBox *RadioGroup(QWidget *Parent, const QString &Name, const QString &Title, const QStringList &Items,
                      QButtonGroup *&Buttons)
{
    auto *Box = new QGroupBox(Title, Parent);
    Box->setObjectName(Name);
    auto *Layout = new QVBoxLayout(Box);
    Buttons = new QButtonGroup(Box);
    for (int I = 0; I < Items.size(); ++I) {
        auto *R = new QRadioButton(Items[I], Box);
        R->setObjectName(Name + QString::number(I));
        // The button's id is its index in Items, which lets checkedId() be stored directly as the
        // index in the record.
        Buttons->addButton(R, I);
        Layout->addWidget(R);
    }
    return Box;
}

TNvSpinEdit *Spin(QWidget *Parent, const QString &Name, int Min, int Max, int Value, int Step = 1)
{
    // The object name selects the class, so renaming the angle field here or at its call would
    // silently make it a plain number field.
    auto *E = Name == QLatin1String("m_editAngleShadow") ? new TAngleEdit(Parent) : new TNvSpinEdit(Parent);
    E->setObjectName(Name);
    E->SetMinValue(Min);
    E->SetMaxValue(Max);
    E->Increment = Step;
    // The limits have to be in place by now, because SetValue clamps to them; with both still 0 it
    // would accept any number.
    E->SetValue(Value);
    return E;
}

} // namespace

std::function<bool(QFont &, QWidget *)> &TFormTextParam::ChooseFont()
{
    // The function is handed out by reference, so a caller can replace the font dialog for the
    // rest of the run. A chooser returns false on cancel and then leaves the font as it was.
    static std::function<bool(QFont &, QWidget *)> Choose = [](QFont &Font, QWidget *Parent) {
        bool Ok = false;
        const QFont Chosen = QFontDialog::getFont(&Ok, Font, Parent, QString(), QFontDialog::ScalableFonts);
        if (Ok)
            Font = Chosen;
        return Ok;
    };
    return Choose;
}

TFormTextParam::TFormTextParam(QWidget *Parent, const TIniFile *Ini) : QDialog(Parent)
{
    // The controls are built with English captions and starting values, then the handlers are
    // connected, and translation comes last because it looks up finished controls by their object
    // names. An object name is therefore also a translation key and must stay unique within the
    // dialog.
    setObjectName(QStringLiteral("FormTextParam"));
    setWindowTitle(GetTerm(Ini, QStringLiteral("Text properties"), QStringLiteral("FormTextParam")));
    setFixedSize(492, 433);
    auto *Outer = new QVBoxLayout(this);

    auto *Top = new QHBoxLayout;
    m_groupRegionType = new QGroupBox(QStringLiteral("Choose Region Type"), this);
    m_groupRegionType->setObjectName(QStringLiteral("m_groupRegionType"));
    auto *RegionLayout = new QHBoxLayout(m_groupRegionType);
    m_listRegionType = new QListWidget(m_groupRegionType);
    m_listRegionType->setObjectName(QStringLiteral("m_listRegionType"));
    m_listRegionType->addItems({QStringLiteral("Rectangle"), QStringLiteral("Ellipse"), QStringLiteral("Curve")});
    // Asked for only after the items are added, since an empty list has no row height to give; the
    // result shows all three rows without scrolling.
    m_listRegionType->setFixedHeight(3 * m_listRegionType->sizeHintForRow(0) + 6);
    m_listRegionType->setCurrentRow(0);
    RegionLayout->addWidget(m_listRegionType);
    Top->addWidget(m_groupRegionType);
    m_checkResizeRegion = new QCheckBox(QStringLiteral("Resize Region by Font Size"), this);
    m_checkResizeRegion->setObjectName(QStringLiteral("m_checkResizeRegion"));
    m_checkResizeRegion->setChecked(true);
    m_checkResizeRegion->hide();
    Top->addWidget(m_checkResizeRegion);
    Outer->addLayout(Top);

    m_pageTextControl = new QTabWidget(this);
    m_pageTextControl->setObjectName(QStringLiteral("m_pageTextControl"));
    auto *Sheet1 = new QWidget;
    Sheet1->setObjectName(QStringLiteral("m_tabSheet1"));
    auto *Sheet1Layout = new QHBoxLayout(Sheet1);
    m_memoText = new QPlainTextEdit(Sheet1);
    m_memoText->setObjectName(QStringLiteral("m_memoText"));
    m_memoText->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memoText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memoText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont MemoFont(MapFaceName(QStringLiteral("MS Sans Serif")));
    MemoFont.setPixelSize(19);
    m_memoText->setFont(MemoFont);
    Sheet1Layout->addWidget(m_memoText, 1);
    auto *Side = new QVBoxLayout;
    m_groupTextFont = new QGroupBox(QStringLiteral("Text attributes"), Sheet1);
    m_groupTextFont->setObjectName(QStringLiteral("m_groupTextFont"));
    auto *FontLayout = new QVBoxLayout(m_groupTextFont);
    m_textFontButton = new QPushButton(QStringLiteral("Font..."), m_groupTextFont);
    m_textFontButton->setObjectName(QStringLiteral("m_textFontButton"));
    // The blanks give the colour swatch its width, and they also keep it out of the label texts
    // collected for translation.
    m_labelColorText = new QLabel(QString(12, u' '), m_groupTextFont);
    m_labelColorText->setObjectName(QStringLiteral("m_labelColorText"));
    m_checkStrikeout = new QCheckBox(QStringLiteral("Strikeout"), m_groupTextFont);
    m_checkStrikeout->setObjectName(QStringLiteral("m_checkStrikeout"));
    m_checkUnderline = new QCheckBox(QStringLiteral("Underline"), m_groupTextFont);
    m_checkUnderline->setObjectName(QStringLiteral("m_checkUnderline"));
    for (QWidget *W : {static_cast<QWidget *>(m_textFontButton), static_cast<QWidget *>(m_labelColorText),
                       static_cast<QWidget *>(m_checkStrikeout), static_cast<QWidget *>(m_checkUnderline)})
        FontLayout->addWidget(W);
    Side->addWidget(m_groupTextFont);
    m_groupTextOut = RadioGroup(Sheet1, QStringLiteral("m_groupTextOut"), QStringLiteral("Text Out"),
                                {QStringLiteral("On the outside"), QStringLiteral("Within")}, m_textOutButtons);
    m_textOutButtons->button(0)->setChecked(true);
    m_groupTextOut->hide();
    Side->addWidget(m_groupTextOut);
    m_groupAlignMent = RadioGroup(Sheet1, QStringLiteral("m_groupAlignMent"), QString(),
                                  {QStringLiteral("Along contour"), QStringLiteral("Left margin"), QStringLiteral("Center"),
                                   QStringLiteral("Right margin")},
                                  m_alignmentButtons);
    // One button is checked from the start, so checkedId() has a valid answer even before a record
    // is loaded.
    m_alignmentButtons->button(1)->setChecked(true);
    m_groupAlignMent->hide();
    Side->addWidget(m_groupAlignMent);
    Side->addStretch();
    Sheet1Layout->addLayout(Side);
    m_pageTextControl->addTab(Sheet1, QStringLiteral("Text"));

    auto *Sheet2 = new QWidget;
    Sheet2->setObjectName(QStringLiteral("m_TabSheet2"));
    auto *Sheet2Layout = new QHBoxLayout(Sheet2);
    m_paintBoxText = new TPaintBox(Sheet2, [this] { return PreviewImage(); });
    m_paintBoxText->setObjectName(QStringLiteral("m_paintBoxText"));
    Sheet2Layout->addWidget(m_paintBoxText, 0, Qt::AlignTop);
    auto *Effects = new QVBoxLayout;
    Effects->setSpacing(2);
    m_checkShadow = new QCheckBox(QStringLiteral("Show Shadow"), Sheet2);
    m_checkShadow->setObjectName(QStringLiteral("m_checkShadow"));
    QFont Bold = m_checkShadow->font();
    Bold.setBold(true);
    m_checkShadow->setFont(Bold);
    Effects->addWidget(m_checkShadow);
    auto AddLabelled = [&](QLayout *To, QWidget *Owner, const QString &Name, const QString &Text, QWidget *Field) {
        auto *L = new QLabel(Text, Owner);
        L->setObjectName(Name);
        To->addWidget(L);
        To->addWidget(Field);
    };
    m_editDistShadow = Spin(Sheet2, QStringLiteral("m_editDistShadow"), 1, 25, 1);
    // The distance can be changed by the buttons, the arrow keys and the bar, but not by typing,
    // so its text stays a number from 1 to 25.
    m_editDistShadow->EditorEnabled = false;
    AddLabelled(Effects, Sheet2, QStringLiteral("LabelDistShadow"), QStringLiteral("Distance (pixels)"), m_editDistShadow);
    m_editAngleShadow = Spin(Sheet2, QStringLiteral("m_editAngleShadow"), 0, 360, 0, 5);
    // Three digits are enough for 360 but also admit 999, which ShadowChanged brings back into
    // range.
    m_editAngleShadow->setMaxLength(3);
    AddLabelled(Effects, Sheet2, QStringLiteral("LabelAngleShadow"), QStringLiteral("Angle (degrees)"), m_editAngleShadow);
    m_labelShadowColor = new QLabel(QString(12, u' '), Sheet2);
    m_labelShadowColor->setObjectName(QStringLiteral("m_labelShadowColor"));
    Effects->addWidget(m_labelShadowColor);
    m_groupTextOuter = new QGroupBox(QStringLiteral("Outline"), Sheet2);
    m_groupTextOuter->setObjectName(QStringLiteral("m_groupTextOuter"));
    auto *OuterLayout = new QVBoxLayout(m_groupTextOuter);
    OuterLayout->setContentsMargins(6, 2, 6, 4);
    OuterLayout->setSpacing(2);
    m_editTextOuter = Spin(m_groupTextOuter, QStringLiteral("m_editTextOuter"), 0, 20, 0);
    m_editTextOuter->EditorEnabled = false;
    AddLabelled(OuterLayout, m_groupTextOuter, QStringLiteral("LabelTextOuter"), QStringLiteral("Width(pixels)"), m_editTextOuter);
    m_labelTextOuterColor = new QLabel(QString(12, u' '), m_groupTextOuter);
    m_labelTextOuterColor->setObjectName(QStringLiteral("m_labelTextOuterColor"));
    OuterLayout->addWidget(m_labelTextOuterColor);
    Effects->addWidget(m_groupTextOuter);
    Effects->addStretch();
    Sheet2Layout->addLayout(Effects);
    m_pageTextControl->addTab(Sheet2, QStringLiteral("Effects"));
    Outer->addWidget(m_pageTextControl, 1);

    auto *Buttons = new QDialogButtonBox(this);
    ButtonOK = Buttons->addButton(QDialogButtonBox::Ok);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonCancel = Buttons->addButton(QDialogButtonBox::Cancel);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    Outer->addWidget(Buttons);

    for (QLabel *Swatch : {m_labelColorText, m_labelShadowColor, m_labelTextOuterColor}) {
        // A label paints its palette's window colour only with this flag on, and that colour is
        // what the swatch displays.
        Swatch->setAutoFillBackground(true);
        Swatch->setCursor(Qt::PointingHandCursor);
        Swatch->setFrameShape(QFrame::Box);
        // Labels have no click signal, so eventFilter turns a mouse release on a swatch into a
        // colour choice.
        Swatch->installEventFilter(this);
    }
    // Black text, a grey shadow and a green outline, in force until LoadRecord replaces them.
    SetSwatch(m_labelColorText, 0);
    SetSwatch(m_labelShadowColor, 0x808080);
    SetSwatch(m_labelTextOuterColor, 0x00FF00);
    m_editAngleShadow->installEventFilter(this);

    // This signal also fires when code changes the row, as LoadRecord does. The click signals of
    // the buttons and boxes below come from the user only, so setChecked does not run their
    // handlers.
    connect(m_listRegionType, &QListWidget::currentRowChanged, this, [this] { ApplyVisibility(); });
    connect(m_alignmentButtons, &QButtonGroup::idClicked, this, [this] { ApplyVisibility(); });
    connect(m_textFontButton, &QPushButton::clicked, this, [this] { FontButtonClick(); });
    connect(m_checkStrikeout, &QCheckBox::clicked, this, [this] { StyleBoxClick(); });
    connect(m_checkUnderline, &QCheckBox::clicked, this, [this] { StyleBoxClick(); });
    connect(m_checkShadow, &QCheckBox::clicked, this, [this] { ShadowChanged(m_checkShadow); });
    for (TNvSpinEdit *E : {m_editDistShadow, m_editAngleShadow, m_editTextOuter})
        connect(E, &TNvSpinEdit::Changed, this, [this, E] { ShadowChanged(E); });

    // The current captions are collected under their object names, passed to TranslateForm and
    // written back from the same list. Without an ini file the English texts simply stay.
    QVector<TComponentTexts> Texts;
    for (QGroupBox *G : findChildren<QGroupBox *>())
        Texts.append(TComponentTexts{ccGroupBox, G->objectName(), G->title(), QString(), {}});
    for (QCheckBox *C : findChildren<QCheckBox *>())
        Texts.append(TComponentTexts{ccCheckBox, C->objectName(), C->text(), QString(), {}});
    for (QLabel *L : findChildren<QLabel *>())
        if (!L->text().trimmed().isEmpty())
            Texts.append(TComponentTexts{ccLabel, L->objectName(), L->text(), QString(), {}});
    Texts.append(TComponentTexts{ccButton, m_textFontButton->objectName(), m_textFontButton->text(), QString(), {}});
    Texts.append(TComponentTexts{ccListBox, m_listRegionType->objectName(), QString(), QString(),
                                 {QStringLiteral("Rectangle"), QStringLiteral("Ellipse"), QStringLiteral("Curve")}});
    Texts.append(TComponentTexts{ccPageControl, m_pageTextControl->objectName(), QString(), QString(),
                                 {QStringLiteral("Text"), QStringLiteral("Effects")}});
    if (Ini) {
        TranslateForm(Ini, objectName(), Texts);
        for (const TComponentTexts &T : Texts) {
            if (T.Class == ccGroupBox) {
                if (auto *G = findChild<QGroupBox *>(T.Name))
                    G->setTitle(T.Caption);
            } else if (T.Class == ccCheckBox) {
                if (auto *C = findChild<QCheckBox *>(T.Name))
                    C->setText(T.Caption);
            } else if (T.Class == ccLabel) {
                if (auto *L = findChild<QLabel *>(T.Name))
                    L->setText(T.Caption);
            } else if (T.Class == ccButton) {
                m_textFontButton->setText(T.Caption);
            } else if (T.Class == ccListBox && T.Items.size() == m_listRegionType->count()) {
                // Reached only when the number of texts equals the number of rows, so each index
                // has an item; a list of another length is ignored and the English entries remain.
                for (int I = 0; I < T.Items.size(); ++I)
                    m_listRegionType->item(I)->setText(T.Items[I]);
            } else if (T.Class == ccPageControl && T.Items.size() == m_pageTextControl->count()) {
                for (int I = 0; I < T.Items.size(); ++I)
                    m_pageTextControl->setTabText(I, T.Items[I]);
            }
        }
    }
}

// Filling and reading ------------------------------------------------------------------------------

void TFormTextParam::LoadRecord(const TTextParamRecord &R)
{
    // The name and size are kept as given, apart from the memo's font, so that SaveRecord can
    // return them unchanged when no new font is chosen.
    FFontName = R.FontName;
    FFontSize = R.FontSize;
    // The style is a set of bits: 1 bold, 2 italic, 4 underline, 8 strikeout. A style of 5 means
    // bold and underlined.
    FBold = R.FontStyle & 1;
    FItalic = R.FontStyle & 2;
    QFont F(MapFaceName(R.FontName));
    // The memo shows the text in the layer's face and style at a size that fits it.
    F.setPointSize(std::clamp(R.FontSize, 6, 72));
    F.setBold(FBold);
    F.setItalic(FItalic);
    F.setUnderline(R.FontStyle & 4);
    F.setStrikeOut(R.FontStyle & 8);
    m_memoText->setFont(F);
    // The record separates lines with CR LF and the memo with LF alone; SaveRecord converts back.
    m_memoText->setPlainText(QString(R.Text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    SetMemoColor(R.TextColor);
    // Clamping to the four ids keeps a stray index usable: -1 selects the first button and 9 the
    // last.
    if (QAbstractButton *B = m_alignmentButtons->button(std::clamp(R.AlignmentIndex, 0, 3)))
        B->setChecked(true);
    m_groupAlignMent->setVisible(R.AlignmentVisible);
    m_checkResizeRegion->setVisible(R.ResizeVisible);
    m_checkResizeRegion->setChecked(R.ResizeChecked);
    m_listRegionType->setCurrentRow(std::clamp(R.RegionIndex, 0, 2));
    m_checkShadow->setChecked(R.ShadowShown);
    // The field clamps, so a stored distance of 40 shows as 25 and is saved as 25 if the user
    // accepts.
    m_editDistShadow->SetValue(R.ShadowDist);
    m_editAngleShadow->SetValue(R.ShadowAngle);
    SetSwatch(m_labelShadowColor, R.ShadowColor);
    m_editTextOuter->SetValue(R.OutlineWidth);
    SetSwatch(m_labelTextOuterColor, R.OutlineColor);
    if (QAbstractButton *B = m_textOutButtons->button(R.TextOutIndex == 1 ? 1 : 0))
        B->setChecked(true);
}

void TFormTextParam::SaveRecord(TTextParamRecord &R) const
{
    const QFont F = m_memoText->font();
    R.TextColor = FTextColor;
    // Taken from the member and not from the memo: text of 120 points is shown at 72 but must be
    // saved as 120.
    R.FontSize = FFontSize;
    // Bold and italic come from the members, underline and strikeout from the memo's font; the
    // bits match those read in LoadRecord.
    R.FontStyle = (FBold ? 1 : 0) | (FItalic ? 2 : 0) | (F.underline() ? 4 : 0) | (F.strikeOut() ? 8 : 0);
    R.FontName = FFontName;
    R.Text = m_memoText->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
    // Qt reports -1 when nothing is selected, and the record then gets the first entry. The same
    // holds for the region and the text-out choice below.
    R.AlignmentIndex = std::max(0, m_alignmentButtons->checkedId());
    R.RegionIndex = std::max(0, m_listRegionType->currentRow());
    R.ShadowShown = m_checkShadow->isChecked();
    R.ShadowDist = m_editDistShadow->Value();
    R.ShadowAngle = m_editAngleShadow->Value();
    R.ShadowColor = SwatchColor(m_labelShadowColor);
    R.OutlineWidth = m_editTextOuter->Value();
    R.OutlineColor = SwatchColor(m_labelTextOuterColor);
    R.TextOutIndex = std::max(0, m_textOutButtons->checkedId());
    R.ResizeChecked = m_checkResizeRegion->isChecked();
}

// Rules ---------------------------------------------------------------------------------------------

void TFormTextParam::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // The available geometry leaves out areas such as a task bar, so the dialog is centred in the
    // space it can really use.
    if (const QScreen *S = screen())
        move(S->availableGeometry().center() - rect().center());
    if (m_pageTextControl->currentIndex() == 0)
        m_memoText->setFocus();
    ApplyVisibility();
}

void TFormTextParam::ApplyVisibility()
{
    const int Region = m_listRegionType->currentRow();
    const bool Along = m_alignmentButtons->checkedId() == 0;
    // The alignment choice belongs to the rectangle (row 0). Outside or within is offered for the
    // ellipse (row 1) and for a rectangle with text along its contour, and a curve (row 2) gets
    // neither. Hidden groups keep their selection, and SaveRecord still stores it.
    m_groupAlignMent->setVisible(Region == 0);
    m_groupTextOut->setVisible(Region == 1 || (Region == 0 && Along));
}

void TFormTextParam::FontButtonClick()
{
    QFont F = m_memoText->font();
    // The chooser has to start from the real size, as the memo's own may have been limited to 6 to
    // 72. The lower bound matters because Qt rejects point sizes of 0 or less.
    F.setPointSize(std::clamp(FFontSize, 1, 4096));
    if (!ChooseFont() || !ChooseFont()(F, this))
        return;
    FFontName = F.family();
    // A font defined in pixels reports a point size of -1, in which case the previous size is
    // kept.
    FFontSize = F.pointSize() > 0 ? F.pointSize() : FFontSize;
    FBold = F.bold();
    FItalic = F.italic();
    F.setPointSize(std::clamp(FFontSize, 6, 72));
    F.setStrikeOut(m_checkStrikeout->isChecked());
    F.setUnderline(m_checkUnderline->isChecked());
    m_memoText->setFont(F);
    SetMemoColor(FTextColor);
    m_paintBoxText->update();
}

void TFormTextParam::StyleBoxClick()
{
    QFont F = m_memoText->font();
    F.setStrikeOut(m_checkStrikeout->isChecked());
    F.setUnderline(m_checkUnderline->isChecked());
    m_memoText->setFont(F);
    m_paintBoxText->update();
}

void TFormTextParam::ColorLabelClick(QLabel *Swatch)
{
    QColor C = WindowColor(SwatchColor(Swatch));
    if (!DialogService().ChooseColor(C))
        return;
    const quint32 Chosen = QColorToColorRef(C);
    // The text colour also recolours the memo and is kept in FTextColor, so it needs the longer
    // route; the other two colours exist only in their swatches.
    if (Swatch == m_labelColorText)
        SetMemoColor(Chosen);
    else
        SetSwatch(Swatch, Chosen);
    m_paintBoxText->update();
}

void TFormTextParam::ShadowChanged(QObject *Sender)
{
    if (Sender == m_editAngleShadow) {
        int V = 0;
        // SetValue signals Changed and so enters this function again, but the clamped value is no
        // longer above the maximum and the recursion ends. Typing 999 leaves 360. Empty or partial
        // input is not touched here, so the user can go on typing.
        if (WholeNumber(m_editAngleShadow->text(), V) && V > m_editAngleShadow->MaxValue())
            m_editAngleShadow->SetValue(V);
    }
    m_paintBoxText->update();
}

void TFormTextParam::AngleExit()
{
    int V = 0;
    // An emptied field becomes 0 here. Until then the preview leaves the shadow out, because the
    // angle does not parse.
    if (!WholeNumber(m_editAngleShadow->text(), V))
        m_editAngleShadow->setText(QStringLiteral("0"));
    m_paintBoxText->update();
}

bool TFormTextParam::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::MouseButtonRelease) {
        for (QLabel *Swatch : {m_labelColorText, m_labelShadowColor, m_labelTextOuterColor})
            if (Watched == Swatch) {
                ColorLabelClick(Swatch);
                // The release is consumed, so the label does not handle it as well.
                return true;
            }
    }
    // The filter runs before the field's own focusOutEvent, so the range check there already finds
    // a number. The event is passed on, as the field still needs it to finish losing the focus.
    if (Watched == m_editAngleShadow && Event->type() == QEvent::FocusOut)
        AngleExit();
    return QDialog::eventFilter(Watched, Event);
}

void TFormTextParam::SetMemoColor(quint32 Color)
{
    FTextColor = Color & 0xFFFFFF;
    SetSwatch(m_labelColorText, FTextColor);
    QPalette P = m_memoText->palette();
    P.setColor(QPalette::Text, WindowColor(FTextColor));
    // White text gets a black background so that it stays visible. Only exact white switches it;
    // 0xFFFFFE is still shown on white. The preview takes its background from here too.
    P.setColor(QPalette::Base, FTextColor == 0xFFFFFF ? Qt::black : Qt::white);
    m_memoText->setPalette(P);
}

void TFormTextParam::SetSwatch(QLabel *Swatch, quint32 Color)
{
    QPalette P = Swatch->palette();
    // The palette entry is the swatch's storage as well as its look: SwatchColor reads the same
    // role back for saving and drawing.
    P.setColor(QPalette::Window, WindowColor(Color));
    Swatch->setPalette(P);
}

quint32 TFormTextParam::SwatchColor(const QLabel *Swatch) const
{
    return QColorToColorRef(Swatch->palette().color(QPalette::Window));
}

QImage TFormTextParam::PreviewImage() const
{
    QImage Image(PreviewWidth, PreviewHeight, QImage::Format_RGB32);
    Image.fill(m_memoText->palette().color(QPalette::Base));
    const int S = FFontSize;
    // The same margin is used from the left and from the top, chosen by size so that the sample
    // stays in the box: 12 points give 36 pixels, 24 give 23, 48 give 16 and 96 give 24.
    const int P = S <= 16 ? 3 * S : S <= 35 ? S - 1 : S <= 71 ? S / 3 : S / 4;
    TDc Dc(&Image);
    TFont F;
    F.FaceName = FFontName;
    // Points are converted to pixels at 96 dpi and negated, which in GDI asks for the character
    // height without internal leading: 12 points become -16. Sizes above 400 are drawn as 400,
    // giving -533.
    F.Height = -std::max(1, RoundInt(std::clamp(S, 1, 400) * 96.0 / 72.0));
    F.Weight = FBold ? 800 : 400;
    F.Italic = FItalic;
    F.Underline = m_memoText->font().underline();
    F.StrikeOut = m_memoText->font().strikeOut();
    Dc.SelectFont(F);
    Dc.SetBkMode(bmTransparent);
    int D = 0, A = 0;
    // The texts are parsed here instead of calling Value(), so an unfinished angle hides the
    // shadow and is not drawn as 0.
    if (m_checkShadow->isChecked() && WholeNumber(m_editDistShadow->text(), D) && WholeNumber(m_editAngleShadow->text(), A)) {
        const double R = A * 3.14159265358979 / 180;
        Dc.SetTextColor(SwatchColor(m_labelShadowColor));
        // Angle 0 drops the shadow straight down and 90 moves it to the right: distance 10 at 90
        // degrees shifts it by (10, 0). It is drawn before the text, which then covers it.
        Dc.TextOut(P + RoundInt(D * std::sin(R)), P + RoundInt(D * std::cos(R)), PreviewText);
    }
    Dc.SetTextColor(FTextColor);
    Dc.TextOut(P, P, PreviewText);
    const int Width = m_editTextOuter->Value();
    if (Width > 0) {
        Dc.SelectPen(TPen(psSolid, Width, SwatchColor(m_labelTextOuterColor)));
        // Between BeginPath and EndPath the text is recorded as outlines and not painted.
        // StrokePath then draws them with the selected pen over the filled letters, so the outline
        // has to come after the text.
        Dc.BeginPath();
        Dc.TextOut(P, P, PreviewText);
        Dc.EndPath();
        Dc.StrokePath();
    }
    Dc.Flush();
    return Image;
}

void RegisterTextFormParam(QWidget *Parent, std::function<const TIniFile *()> Ini)
{
    RegisterTextParamDialog(QStringLiteral("TFormTextParam"), [Parent, Ini](TTextParamRecord &Record) {
        // The ini function is called for each dialog, so a language changed in between takes
        // effect at the next opening. Parent is captured as a plain pointer and must still exist
        // whenever the registered function runs.
        TFormTextParam Dialog(Parent, Ini ? Ini() : nullptr);
        Dialog.LoadRecord(Record);
        // The result is 2 when the dialog is not accepted, with the record left as it came in, and
        // 1 once the edited values are written to it.
        if (Dialog.exec() != QDialog::Accepted)
            return 2;
        Dialog.SaveRecord(Record);
        return 1;
    });
}
