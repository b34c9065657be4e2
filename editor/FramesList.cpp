/*
 * Keeps three things in step: the document's CurrentFrame, the Selected marks of the sheet's
 * placements, and the window's own list, fields and buttons. Document and sheet are linked by
 * index alone: row, item and placement of the same number belong together, so an index is checked
 * against the placement count before a placement is read. Choosing a row or entering a corner
 * changes the sheet, collects the area touched and then has the host repaint. The other buttons
 * hand a command to the host and change nothing here themselves.
 */
#include "editor/FramesList.h"

#include "document/form/QvCustomForm.h"
#include "document/frame/QvCustomFrame.h"
#include "editor/CornerEntry.h"
#include "editor/FramePlacing.h"
#include "editor/ToolWindowHost.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/DialogService.h"
#include "widgets/CaptionTexts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The kind is read from the global design information at each call, so nothing has to be refreshed
// here when it changes.
bool KindIs(const QString &code) { return TessaroGlobals().DesignInfo.PartitionId == code; }

} // namespace

// The widgets are children of this window and are deleted with it. The host is kept by reference
// and used by the button handlers, so it must outlive the window.
TFormFramesList::TFormFramesList(TToolWindowHost &host, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowMinimizeButtonHint), FHost(host)
{
    setObjectName(QStringLiteral("FormFramesList"));
    SetUpToolWindow(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    LabelConnection = new QLabel(CaptionTextOr(46, QStringLiteral("Connection to Data Base:")), this);
    LabelDB = new QLabel(this);
    LabelDB->setObjectName(QStringLiteral("LabelDB"));
    QFont bold = LabelDB->font();
    bold.setBold(true);
    LabelDB->setFont(bold);
    LabelFramesLIst = new QLabel(CaptionTextOr(144, QStringLiteral("Items")), this);
    ListBoxFrames = new QListWidget(this);
    ListBoxFrames->setObjectName(QStringLiteral("ListBoxFrames"));
    ListBoxFrames->setFixedSize(166, 120);
    LabelConer = new QLabel(CaptionTextOr(143, QStringLiteral("Lower Left frame coner")), this);
    LabelXY = new QLabel(QStringLiteral("X                      Y"), this);
    LabelXY->setFont(bold);
    // The unit is passed as a function, not as a value, so the fields can ask for the unit in
    // force when they need it.
    const TCornerFields fields = MakeCornerFields([this] { return FHost.DisplayUnit(); },
                                                  [this](bool horizontal) { CornerEntered(horizontal); }, this);
    EditX = fields.X;
    EditY = fields.Y;
    QHBoxLayout *corner = fields.Row;

    const TEditSpeedButtons edit = MakeEditSpeedButtons(QStringLiteral("SBtoBack"), QStringLiteral("SBtoFront"), this);
    SBDelete = edit.Delete;
    SBcopy = edit.Copy;
    SBPaste = edit.Paste;
    SBtoBack = edit.ToBack;
    SBtoFront = edit.ToFront;
    SBRotate = ToolWindowButton(QStringLiteral("SBRotate"), CaptionTextOr(11, QStringLiteral("Rotate")),
                                TToolGlyph::Rotate, this);
    SBMakeCopy = ToolWindowButton(QStringLiteral("SBMakeCopy"), CaptionTextOr(12, QStringLiteral("Make copies")),
                                  TToolGlyph::MakeCopies, this);
    const TSideViewButtons sides =
        MakeSideViewButtons({QStringLiteral("SBFirstSec"), QStringLiteral("SBFirst"), QStringLiteral("SBSec")}, this);
    SBFirstSec = sides[0];
    SBFirst = sides[1];
    SBSec = sides[2];
    auto *bar2 = new QHBoxLayout;
    for (QToolButton *b : {SBRotate, SBMakeCopy, SBFirstSec, SBFirst, SBSec})
        bar2->addWidget(b);
    bar2->addStretch();

    layout->addWidget(LabelConnection);
    layout->addWidget(LabelDB);
    layout->addWidget(LabelFramesLIst);
    layout->addWidget(ListBoxFrames);
    layout->addWidget(LabelConer);
    layout->addWidget(LabelXY);
    layout->addLayout(corner);
    layout->addLayout(edit.Row);
    layout->addLayout(bar2);
    layout->addStretch();
    setFixedSize(173, 283);
    PlaceToolWindowAtCorner(this);
    // For this kind the database labels stay hidden for good: ShowDatabaseLabel returns early for
    // it, which also keeps the list height set here.
    if (KindIs(QStringLiteral("23"))) {
        LabelDB->hide();
        LabelConnection->hide();
        ListBoxFrames->setFixedHeight(135);
    }

    // A click is handled even on the row that is already current, where currentRowChanged would
    // stay silent. The second connection serves the arrow keys, and its focus test keeps out row
    // changes made while the user is not in the list.
    connect(ListBoxFrames, &QListWidget::itemClicked, this, &TFormFramesList::FrameClicked);
    connect(ListBoxFrames, &QListWidget::currentRowChanged, this, [this] {
        if (ListBoxFrames->hasFocus())
            FrameClicked();
    });
    const std::pair<QToolButton *, TToolCommand> commands[] = {
        {SBDelete, TToolCommand::DeleteFrame},    {SBcopy, TToolCommand::CopyFrame},
        {SBPaste, TToolCommand::PasteFrame},      {SBtoBack, TToolCommand::FrameToBack},
        {SBtoFront, TToolCommand::FrameToFront},  {SBRotate, TToolCommand::RotateFrame},
        {SBMakeCopy, TToolCommand::MakeCopies},
    };
    // The init capture is needed because C++17 does not let a lambda capture a structured binding
    // directly.
    for (const auto &[button, command] : commands)
        connect(button, &QToolButton::clicked, this, [this, command = command] {
            FHost.RunCommand(command);
            // The click may have left the focus in this window; giving it back lets the next keys
            // go straight to the main window.
            FHost.FocusMainWindow();
        });
    // The numbers are positions in the button order SBFirstSec, SBFirst, SBSec, which
    // ShowSideButtons and SideViewClicked repeat; the three places must agree.
    connect(SBFirstSec, &QToolButton::clicked, this, [this] { SideViewClicked(0); });
    connect(SBFirst, &QToolButton::clicked, this, [this] { SideViewClicked(1); });
    connect(SBSec, &QToolButton::clicked, this, [this] { SideViewClicked(2); });
}

TFormFramesList::~TFormFramesList() = default;

// Stores the pointers without taking ownership and without refreshing anything. A window already
// on screen needs FillFrameList afterwards; a hidden one catches up in showEvent.
void TFormFramesList::SetDocument(TQvCustomForm *document, TBitmapForm *sheet)
{
    FDocument = document;
    FSheet = sheet;
}

void TFormFramesList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    const QString kind = TessaroGlobals().DesignInfo.PartitionId;
    // This compares text, not numbers: "23" sorts before "24" and shows the button, "30" does not.
    // A one-character code such as "7" sorts after "24", so the length test lets it through.
    SBMakeCopy->setVisible(kind < QStringLiteral("24") || kind.size() < 2);
    SBRotate->setVisible(kind != QStringLiteral("7"));
    FillFrameList();
    // UpdateButtons leaves the paste button alone, so its state is taken from the host at each
    // showing.
    SBPaste->setEnabled(FHost.CommandEnabled(TToolCommand::PasteFrame));
    ShowSideButtons();
    ShowDatabaseLabel(FHost.DatabaseEditorShown());
}

void TFormFramesList::FillFrameList()
{
    // Refilling changes the current row. If the list had the focus, setCurrentRow would otherwise
    // run FrameClicked and replace the sheet's selection during a mere refresh.
    const QSignalBlocker quiet(ListBoxFrames);
    ListBoxFrames->clear();
    if (FDocument) {
        for (int i = 0; i < FDocument->FrameCount(); ++i)
            ListBoxFrames->addItem(QString::number(i));
        ListBoxFrames->setCurrentRow(FDocument->CurrentFrame);
    }
    ShowFramePosition();
}

bool TFormFramesList::AnyPlacementSelected() const
{
    if (!FSheet)
        return false;
    for (const TBitmapPlacement &p : FSheet->Placements)
        if (p.Selected)
            return true;
    return false;
}

void TFormFramesList::UpdateButtons()
{
    // Two separate conditions: a marked placement on the sheet enables the commands that act on
    // the selection, while a current item in the document enables editing and making copies.
    const bool selected = AnyPlacementSelected();
    const bool current = FDocument && FDocument->CurrentFrame >= 0;
    const bool extraPaper = FDocument && !FDocument->ExtraPaperName.isEmpty();
    for (QToolButton *b : {SBDelete, SBcopy, SBtoBack, SBtoFront})
        b->setEnabled(selected);
    SBRotate->setEnabled(selected && !extraPaper);
    SBMakeCopy->setEnabled(current);
    // The main window's commands get the same state as the buttons, so menu and tool window cannot
    // disagree after this call.
    FHost.SetCommandEnabled(TToolCommand::DeleteFrame, SBDelete->isEnabled());
    FHost.SetCommandEnabled(TToolCommand::RotateFrame, SBRotate->isEnabled());
    FHost.SetCommandEnabled(TToolCommand::CopyFrame, SBcopy->isEnabled());
    FHost.SetCommandEnabled(TToolCommand::FrameToFront, SBtoFront->isEnabled());
    FHost.SetCommandEnabled(TToolCommand::FrameToBack, SBtoBack->isEnabled());
    FHost.SetCommandEnabled(TToolCommand::EditFrame, current && TessaroGlobals().PlacingMode);
    FHost.SetCommandEnabled(TToolCommand::MakeCopies, current);
}

// Brings buttons, corner fields and database name up to date with the current item. Call it after
// CurrentFrame or the Selected marks change, as it reads both.
void TFormFramesList::ShowFramePosition()
{
    UpdateButtons();
    const int count = FSheet ? FSheet->PlacementCount() : 0;
    // The sheet can hold fewer placements than the index expects: with 3 placements, a
    // CurrentFrame of 5 becomes 2. A negative index, meaning no current item, is left as it is.
    if (FDocument && count > 0 && FDocument->CurrentFrame >= count)
        FDocument->CurrentFrame = count - 1;
    const int current = FDocument ? FDocument->CurrentFrame : -1;
    if (current < 0 || count == 0) {
        EditX->SetActive(false);
        EditY->SetActive(false);
        LabelDB->clear();
        return;
    }
    const TBitmapPlacement &p = FSheet->PlacementAt(current);
    const int unit = FHost.DisplayUnit();
    // The cells of an extra paper fix the positions.
    const bool editable = FDocument->ExtraPaperName.isEmpty();
    EditX->SetActive(editable);
    EditY->SetActive(editable);
    EditX->setText(CornerDisplayText(p.Left, unit));
    // Top grows downwards, so the lower edge is Top plus Height: Top 100 and Height 50 give 150
    // before conversion to the display unit.
    EditY->setText(CornerDisplayText(p.Top + p.Height, unit));
    // The index was checked against the placements only, so it is checked again before the
    // document's items are read. An index beyond them gives an empty name and thus the same
    // message as a blank one.
    const QString name = current < FDocument->FrameCount() ? FDocument->Frames[size_t(current)]->DatabaseName : QString();
    LabelDB->setText(name.trimmed().isEmpty() ? MessageText(45) : name);
}

void TFormFramesList::ShowSideButtons()
{
    ShowSideViewButtons({SBFirstSec, SBFirst, SBSec}, FDocument && FDocument->TwoSided);
}

void TFormFramesList::ShowDatabaseLabel(bool visible)
{
    if (KindIs(QStringLiteral("23")))
        return;
    LabelDB->setVisible(visible);
    LabelConnection->setVisible(visible);
    // The list takes over the room of the hidden labels: 155 instead of 120 within the fixed
    // window height.
    ListBoxFrames->setFixedHeight(visible ? 120 : 155);
}

void TFormFramesList::SideViewClicked(int view)
{
    ChooseSideView({SBFirstSec, SBFirst, SBSec}, view, FHost);
}

void TFormFramesList::FrameClicked()
{
    if (!FDocument || !FSheet || FDocument->FrameCount() == 0)
        return;
    const int row = ListBoxFrames->currentRow();
    // The rows come from the document's items, so a row may have no placement on the sheet yet;
    // such a row is ignored.
    if (row < 0 || row >= FSheet->PlacementCount())
        return;
    // The area of the old selection is recorded before the marks change, since afterwards it could
    // no longer be found. Without a current item the whole selection is used, otherwise the
    // current placement.
    if (FDocument->CurrentFrame < 0)
        FSheet->UpdateRectFromSelection();
    else if (FDocument->CurrentFrame < FSheet->PlacementCount())
        FSheet->AddPlacementToUpdateRect(FDocument->CurrentFrame);
    FDocument->CurrentFrame = row;
    FSheet->DeselectAll();
    FSheet->PlacementAt(row).Selected = true;
    // Must follow the new Selected mark, because the buttons are enabled from it.
    ShowFramePosition();
    FSheet->AddPlacementToUpdateRect(row);
    FHost.RepaintEditWindows();
}

void TFormFramesList::CornerEntered(bool horizontal)
{
    if (!FDocument || !FSheet)
        return;
    const int current = FDocument->CurrentFrame;
    if (current < 0 || current >= FSheet->PlacementCount())
        return;
    TBitmapPlacement &p = FSheet->PlacementAt(current);
    TCornerEdit *edit = horizontal ? EditX : EditY;
    int value = 0;
    bool limited = false;
    // The present corner goes in for the field to work from; when it returns false, the placement
    // stays where it was and nothing is repainted.
    if (!edit->EnteredValue(horizontal ? p.Left : p.Top + p.Height, value, limited))
        return;
    // Called before the move, with its counterpart after it, so that both the old and the new
    // place can enter the repaint area.
    FSheet->AddSelectedToBounds();
    if (horizontal)
        p.Left = value;
    else
        p.Top = value - p.Height;
    // For the vertical field the entered value is the lower edge, so Height is taken off again:
    // 180 with Height 50 gives Top 130, the reverse of ShowFramePosition.
    FSheet->UpdateRectFromSelection();
    if (limited)
        edit->setText(QStringLiteral("100"));
    FHost.RepaintEditWindows();
}

void TFormFramesList::keyPressEvent(QKeyEvent *event)
{
    // The host gets the key first; only a key it does not take reaches Qt's normal handling. The
    // last argument tells a release (true) from a press (false).
    if (!ForwardMainWindowKey(FHost, event, false))
        QWidget::keyPressEvent(event);
}

void TFormFramesList::keyReleaseEvent(QKeyEvent *event)
{
    if (!ForwardMainWindowKey(FHost, event, true))
        QWidget::keyReleaseEvent(event);
}
