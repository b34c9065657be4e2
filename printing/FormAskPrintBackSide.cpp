/*
 * Asks for a horizontal shift of the second side and returns it in design pixels. AskSecondSide
 * runs the dialog modally and reads the shift only after OK. The value is checked when its field
 * loses the focus, or in OkClick when Enter left the focus there. Both ways meet in
 * FValueAccepted: a corrected value clears it and keeps the dialog open until a later check
 * passes. Changing the unit swaps the limits and starts again from 0.
 */
#include "printing/FormAskPrintBackSide.h"

#include "foundation/DesignUnits.h"
#include "foundation/state/IniApp.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/Format.h"
#include "platform/rt/IniFile.h"
#include "platform/rt/Numbers.h"
#include "platform/rt/Paths.h"
#include "widgets/SpinEditSingle.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// Rows are addressed by the enum in the header, so both must keep the same order; the assertion
// below compares only their lengths.
const TLangTableRow FormAskPrintBackSideTexts[] = {
    {"LabelAsk", "When first side of page is printed, press OK!"},
    {"LabelPrompt", "If You have some problem with the precision of printing backside You can change horizontal "
                    "print position of backside from default position. Negative value - shift to left, positive "
                    "value - shift to right."},
    {"LabelHorShift", "Horizontal shift backside position from dafault"},
    {"GroupUnits", "Units"},
    {"GroupUnits0", "Millimeters"},
    {"GroupUnits1", "Inches"},
    {"LabelFrontBackDir", "Frontside and Backside paper direction"},
    {"ButOK", "OK"},
    {"ButCancel", "Cancel"},
    {"MaxValueMess", "Maximum shift %4.2f %s"},
    {"MinValueMess", "Minimum shift %4.2f %s"},
    {"ButHelp", "Help"},
};
static_assert(std::size(FormAskPrintBackSideTexts) == FormAskPrintBackSideTextCount);

int GFormAskPrintBackSideBase = -1;

struct TShiftRange {
    float Min, Max, Step;
};
constexpr TShiftRange MillimetreRange{-50.0f, 50.0f, 0.1f};
constexpr TShiftRange InchRange{-2.0f, 2.0f, 0.01f};

} // namespace

void RegisterFormAskPrintBackSideTexts()
{
    GFormAskPrintBackSideBase = LangRegister(FormAskPrintBackSideTexts, std::size(FormAskPrintBackSideTexts),
                                             QStringLiteral("uFormAskPrintBackSide"));
}

int FormAskPrintBackSideTextBase() { return GFormAskPrintBackSideBase; }

QString TFormAskPrintBackSide::Text(int row) const
{
    // Before registration there is no store index to add the row to, so the built-in English text
    // is used.
    return GFormAskPrintBackSideBase >= 0 ? LangGetString(GFormAskPrintBackSideBase + row)
                                          : QString::fromUtf8(FormAskPrintBackSideTexts[row].Default);
}

TFormAskPrintBackSide::TFormAskPrintBackSide(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QGuiApplication::applicationDisplayName());
    setFixedSize(420, 262);

    auto *ask = new QLabel(Text(LabelAsk), this);
    QFont bold = ask->font();
    bold.setBold(true);
    ask->setFont(bold);
    ask->setGeometry(10, 10, 400, 18);
    auto *prompt = new QLabel(Text(LabelPrompt), this);
    prompt->setWordWrap(true);
    prompt->setGeometry(10, 34, 400, 62);

    FGroup = new QGroupBox(Text(GroupUnits), this);
    FGroup->setGeometry(10, 100, 160, 72);
    FMillimetres = new QRadioButton(Text(GroupUnits0), FGroup);
    FMillimetres->setGeometry(10, 20, 140, 20);
    FInches = new QRadioButton(Text(GroupUnits1), FGroup);
    FInches->setGeometry(10, 44, 140, 20);
    FMillimetres->setChecked(true);
    // clicked comes from the user's action and not from setChecked(), so SetUnit can set the
    // button without being called again.
    connect(FMillimetres, &QRadioButton::clicked, this, [this] { SetUnit(uMillimetres); });
    connect(FInches, &QRadioButton::clicked, this, [this] { SetUnit(uInches); });

    FShiftLabel = new QLabel(Text(LabelHorShift), this);
    FShiftLabel->setGeometry(10, 180, 400, 18);
    FSpin = new TSpinEditSingle(this);
    FSpin->setMaxLength(7);
    // QRect::bottom() is the last row inside the label: 180 + 18 - 1 = 197. The field therefore
    // starts at 199, with row 198 left free.
    FSpin->setGeometry(FGroup->x(), FShiftLabel->geometry().bottom() + 1 + 1, 80, FSpin->MinHeight());
    FSpin->installEventFilter(this);

    FOk = new QPushButton(Text(ButOK), this);
    FCancel = new QPushButton(Text(ButCancel), this);
    FHelp = new QPushButton(Text(ButHelp), this);
    int x = 165;
    for (QPushButton *b : {FOk, FCancel, FHelp}) {
        // Without auto-default, a focused Cancel or Help button passes Enter on to keyPressEvent,
        // which treats it as OK.
        b->setAutoDefault(false);
        b->setGeometry(x, 228, 75, 25);
        x += 85;
    }
    FOk->setDefault(true);
    // Pressing OK with the pointer takes the focus from the value first, which checks it; a
    // value corrected then is not accepted by the same click.
    connect(FOk, &QPushButton::pressed, this, [this] { FRejectedOnPress = !FValueAccepted; });
    connect(FOk, &QPushButton::clicked, this, [this] {
        // The flag is used up by one click, so the next one is judged by its own press.
        if (std::exchange(FRejectedOnPress, false))
            return;
        OkClick();
    });
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FHelp, &QPushButton::clicked, this, &TFormAskPrintBackSide::HelpClick);

    SetUnit(uMillimetres);
    FValueAccepted = true;

    // The heading and the prompt take the lines their texts need; what lies below them moves
    // down and the dialog grows by as much, so no text is cut.
    ask->setWordWrap(true);
    // Word wrap has to be on by now, since a label without it reports no height for a width.
    // Example: a heading that needs 36 instead of 18 gives 18 extra, and a prompt that needs 80
    // instead of 62 gives another 18. The prompt moves from 34 to 52, the unit group from 100 to
    // 136, and the dialog grows from 262 to 298.
    const int askExtra = std::max(0, ask->heightForWidth(ask->width()) - ask->height());
    const int promptExtra = std::max(0, prompt->heightForWidth(prompt->width()) - prompt->height());
    ask->resize(ask->width(), ask->height() + askExtra);
    prompt->setGeometry(prompt->geometry().translated(0, askExtra).adjusted(0, 0, 0, promptExtra));
    // Only direct children move; the radio buttons travel inside their group. The prompt has
    // already been shifted, so askExtra is taken off to compare with its old position.
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child != ask && child != prompt && child->y() > prompt->y() - askExtra)
            child->move(child->x(), child->y() + askExtra + promptExtra);
    setFixedSize(width(), height() + askExtra + promptExtra);
}

void TFormAskPrintBackSide::SetUnit(int unit)
{
    // Anything other than uInches counts as millimetres. The number is not converted: 10 mm would
    // lie far outside the 2 inch limit, so the value goes back to 0.
    FUnit = unit == uInches ? uInches : uMillimetres;
    const TShiftRange &range = FUnit == uInches ? InchRange : MillimetreRange;
    FSpin->MinValue = range.Min;
    FSpin->MaxValue = range.Max;
    FSpin->Increment = range.Step;
    FSpin->SetValue(0.0f);
    UnitButton(FUnit)->setChecked(true);
}

QString TFormAskPrintBackSide::UnitCaption() const { return Text(FUnit == uInches ? GroupUnits1 : GroupUnits0); }

void TFormAskPrintBackSide::CheckValue()
{
    if (FSpin->text().trimmed().isEmpty())
        FSpin->SetValue(0.0f);
    const float value = FSpin->Value();
    // Assumed good until a bound is broken. The comparisons are strict, so exactly 50 or -50 mm
    // passes. An entry of 60 mm is reported, becomes 50 and clears the flag; the next check finds
    // 50 and sets it again.
    FValueAccepted = true;
    const auto report = [this](int row, float bound) {
        MessageBox(Format(Text(row), double(bound), UnitCaption()), QString(), MB_OK);
        FSpin->SetValue(bound);
        FSpin->setFocus();
        FValueAccepted = false;
    };
    if (value > FSpin->MaxValue)
        report(MaxValueMess, FSpin->MaxValue);
    else if (value < FSpin->MinValue)
        report(MinValueMess, FSpin->MinValue);
}

void TFormAskPrintBackSide::OkClick()
{
    // Enter does not move the focus, so no focus-out check has run yet. With the focus elsewhere,
    // the result of the last check counts.
    if (FSpin->hasFocus())
        CheckValue();
    if (FValueAccepted)
        accept();
}

int TFormAskPrintBackSide::ShiftPixels() const
{
    const double value = FSpin->Value();
    // The shift keeps its sign, and the millimetre product is rounded to a whole pixel.
    return FUnit == uInches ? InchesToDesignPixels(value) : RoundInt(value * DesignPixelsPerMm);
}

void TFormAskPrintBackSide::HelpClick()
{
    const TTessaroGlobals &g = TessaroGlobals();
    const QString topics = FindFileCaseInsensitive(g.Param.ProgramFolder + QStringLiteral("Help/topics.ini"));
    // Help is optional: a missing topic list, entry or help file ends the request without a
    // message.
    if (topics.isEmpty())
        return;
    const QString topic =
        TIniFile(topics).ReadString(QStringLiteral("HELP TOPICS"), QStringLiteral("BackSidePrint"),
                                    QStringLiteral("NotFound")).trimmed();
    if (topic == QLatin1String("NotFound") || topic.isEmpty())
        return;
    const QString file = FindFileCaseInsensitive(g.Param.HelpFolder + PathFromIni(topic));
    if (!file.isEmpty() && QFileInfo(file).isFile())
        OpenHelpFile(file);
}

bool TFormAskPrintBackSide::eventFilter(QObject *watched, QEvent *event)
{
    // Enter is the dialog's OK before the value sees it (which would refuse it with a beep).
    if (watched == FSpin && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OkClick();
            return true;
        }
    }
    // Switching to another window or opening a popup does not count as leaving the field. This
    // also keeps the message box of CheckValue from starting a second check when it takes the
    // focus.
    if (watched == FSpin && event->type() == QEvent::FocusOut && isVisible() &&
        static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason &&
        static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
        CheckValue();
    return QDialog::eventFilter(watched, event);
}

void TFormAskPrintBackSide::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OkClick();
        return;
    }
    QDialog::keyPressEvent(event);  // Escape cancels
}

int AskSecondSide(int &shift, QWidget *parent)
{
    TFormAskPrintBackSide dialog(parent);
    // Cleared before the dialog runs, so a cancelled call does not leave the caller's earlier
    // shift in place.
    shift = 0;
    if (dialog.exec() != QDialog::Accepted)
        return IDCANCEL;
    shift = dialog.ShiftPixels();
    return IDOK;
}
