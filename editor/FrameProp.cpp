/*
 * Keeps a small tool window in step with the regions of the document's current frame. A click or
 * key release in the list, or a number entered in a corner field, changes the frame first; the
 * corner fields, buttons and shape text are then worked out again from the frame. The frame is
 * looked up anew for each operation and may be null. The list shows the regions in reverse order,
 * so converting between entry and region needs a list filled from that same frame. ShowShapeInfo
 * has to run before UpdateButtons, which reads the text it leaves in the host.
 */
#include "editor/FrameProp.h"

#include "document/database/PrintDataBase.h"
#include "document/form/WorkForm.h"
#include "document/frame/WorkFrame.h"
#include "document/regions/BezierShapes.h"
#include "editor/CornerEntry.h"
#include "editor/ToolWindowHost.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/Numbers.h"
#include "widgets/CaptionTexts.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Entries of plain contours while contours are fixed: grey, with " - " and the "fixed" text.
class TRegionEntryDelegate : public QStyledItemDelegate {
public:
    TRegionEntryDelegate(TFormFrameProp &window) : QStyledItemDelegate(window.ListBoxShapes), FWindow(window) {}
    // Draws the whole entry itself without calling the base class, so a fixed contour can be left
    // without a highlight even while its item is selected. The kind is looked up in the frame at
    // each paint, so a change of ContoursFixed needs only a repaint, not a refill.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const TWorkForm *doc = FWindow.Document();
        const TWorkFrame *frame = doc ? doc->CurrentWorkFrame() : nullptr;
        const int region = FWindow.RegionOfEntry(index.row());
        // The range check comes before GetObjectKind because the list can hold more entries than
        // the frame has regions until it is filled again.
        const bool fixedContour = TessaroGlobals().ContoursFixed && frame && region >= 0 &&
                                  region < frame->GetRegionCount() && frame->GetObjectKind(region) == okContour;
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect, selected && !fixedContour ? option.palette.highlight() : option.palette.base());
        QString text = index.data().toString();
        QColor colour = selected ? option.palette.highlightedText().color() : option.palette.text().color();
        if (fixedContour) {
            colour = QColor(0x80, 0x80, 0x80);
            text += QStringLiteral(" - ") + MessageText(85);
        }
        painter->setPen(colour);
        painter->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    // The fixed height of 13 pixels lets a list 120 pixels high show about nine entries.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 13);
    }

private:
    TFormFrameProp &FWindow;
};

// The only selected region of the frame; -1 when none or several are selected, or no frame.
int SingleSelectedRegion(TWorkFrame *frame)
{
    // The search stops at the second hit, since two are enough to rule out a single selection.
    // With regions 1 and 4 selected it ends with single = 4 and selected = 2, and the result is
    // -1.
    int single = -1, selected = 0;
    if (frame)
        for (int i = 0; i < frame->GetRegionCount() && selected < 2; ++i)
            if (frame->IsRegionSelected(i)) {
                single = i;
                ++selected;
            }
    return selected == 1 ? single : -1;
}

// The database flag matters only for the text and image kinds. The calendar kinds take the caption
// the caller passes in, and a kind not listed here gets the general text 25.
QString KindText(int kind, bool fromDatabase, const QString &calendarCaption)
{
    switch (kind) {
    case okContour: return MessageText(24);
    case okText:
    case okText2: return MessageText(fromDatabase ? 28 : 29);
    case okImage:
    case okImage2: return MessageText(fromDatabase ? 26 : 27);
    case okCalendar:
    case okCalendar2: return calendarCaption;
    default: return MessageText(25);
    }
}

} // namespace

// Builds the widgets in dependency order: the list must exist before its delegate, which takes it
// as parent, and the buttons before the connections that use them.
TFormFrameProp::TFormFrameProp(TToolWindowHost &host, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowMinimizeButtonHint), FHost(host)
{
    setObjectName(QStringLiteral("FormFrameProp"));
    setWindowTitle(QString());
    SetUpToolWindow(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    LabelConnection = new QLabel(CaptionTextOr(46, QStringLiteral("Connection to Data Base:")), this);
    ComboBoxDB = new QComboBox(this);
    ComboBoxDB->setObjectName(QStringLiteral("ComboBoxDB"));
    LabelLIst = new QLabel(CaptionTextOr(47, QStringLiteral("Objects")), this);
    ListBoxShapes = new QListWidget(this);
    ListBoxShapes->setObjectName(QStringLiteral("ListBoxShapes"));
    ListBoxShapes->setSelectionMode(QAbstractItemView::MultiSelection);
    // The view does not take ownership of a delegate; this one is freed because the list is its
    // parent.
    ListBoxShapes->setItemDelegate(new TRegionEntryDelegate(*this));
    ListBoxShapes->setUniformItemSizes(true);
    ListBoxShapes->setFixedHeight(120);
    ListBoxShapes->installEventFilter(this);
    LabelConer = new QLabel(CaptionTextOr(48, QStringLiteral("Lower Left object coner")), this);
    LabelXY = new QLabel(QStringLiteral("X                      Y"), this);
    QFont bold = LabelXY->font();
    bold.setBold(true);
    LabelXY->setFont(bold);
    // Both callbacks go through this window when they are called, so the fields work with the
    // display unit in force at that moment instead of one stored at construction.
    const TCornerFields fields = MakeCornerFields([this] { return FHost.DisplayUnit(); },
                                                  [this](bool horizontal) { CornerEntered(horizontal); }, this);
    EditX = fields.X;
    EditY = fields.Y;
    QHBoxLayout *corner = fields.Row;

    const TEditSpeedButtons edit =
        MakeEditSpeedButtons(QStringLiteral("toBackButton"), QStringLiteral("toFrontButton"), this);
    SBDelete = edit.Delete;
    SBcopy = edit.Copy;
    SBPaste = edit.Paste;
    toBackButton = edit.ToBack;
    toFrontButton = edit.ToFront;
    // The order of the three buttons is also the view number passed to SideViewClicked: 0, 1 and
    // 2. ShowSideButtons and SideViewClicked list them in the same order.
    const TSideViewButtons sides =
        MakeSideViewButtons({QStringLiteral("sbFirstSec"), QStringLiteral("SBFirst"), QStringLiteral("sbSec")}, this);
    sbFirstSec = sides[0];
    SBFirst = sides[1];
    sbSec = sides[2];
    auto *bar2 = new QHBoxLayout;
    for (QToolButton *b : sides)
        bar2->addWidget(b);
    bar2->addStretch();

    layout->addWidget(LabelConnection);
    layout->addWidget(ComboBoxDB);
    layout->addWidget(LabelLIst);
    layout->addWidget(ListBoxShapes);
    layout->addWidget(LabelConer);
    layout->addWidget(LabelXY);
    layout->addLayout(corner);
    layout->addLayout(edit.Row);
    layout->addLayout(bar2);
    layout->addStretch();
    setFixedSize(168, 283);

    // For this partition the database controls stay hidden, since ShowDatabaseCombo returns early
    // on the same test. The list takes over part of the freed height because the window size is
    // fixed.
    if (TessaroGlobals().DesignInfo.PartitionId == QStringLiteral("23")) {
        ComboBoxDB->hide();
        LabelConnection->hide();
        ListBoxShapes->setFixedHeight(145);
    }
    PlaceToolWindowAtCorner(this);

    connect(ListBoxShapes, &QListWidget::itemClicked, this, &TFormFrameProp::ListClicked);
    connect(ListBoxShapes, &QListWidget::itemDoubleClicked, this, &TFormFrameProp::ListDoubleClicked);
    // The activated signal comes from the user's choice only. SelectDatabase and FillDatabaseCombo
    // can therefore set the index without starting DatabaseChosen and its question.
    connect(ComboBoxDB, &QComboBox::activated, this, &TFormFrameProp::DatabaseChosen);
    connect(SBDelete, &QToolButton::clicked, this, [this] { FHost.RunCommand(TToolCommand::DeleteObject); });
    connect(SBcopy, &QToolButton::clicked, this, [this] { FHost.RunCommand(TToolCommand::CopyObject); });
    connect(SBPaste, &QToolButton::clicked, this, [this] { FHost.RunCommand(TToolCommand::PasteObject); });
    connect(toFrontButton, &QToolButton::clicked, this, [this] { FHost.RunCommand(TToolCommand::ObjectToFront); });
    connect(toBackButton, &QToolButton::clicked, this, [this] { FHost.RunCommand(TToolCommand::ObjectToBack); });
    connect(sbFirstSec, &QToolButton::clicked, this, [this] { SideViewClicked(0); });
    connect(SBFirst, &QToolButton::clicked, this, [this] { SideViewClicked(1); });
    connect(sbSec, &QToolButton::clicked, this, [this] { SideViewClicked(2); });
    FillDatabaseCombo();
}

TFormFrameProp::~TFormFrameProp() = default;

// A document set in FDocument takes precedence over the open one. The result can be null, and
// callers test for that.
TWorkForm *TFormFrameProp::Document() const { return FDocument ? FDocument : OpenDocument(); }

TWorkFrame *TFormFrameProp::Frame() const
{
    TWorkForm *doc = Document();
    return doc ? doc->CurrentWorkFrame() : nullptr;
}

bool TFormFrameProp::Placing() const { return TessaroGlobals().PlacingMode != 0; }

// Refills everything on each showing, as the frame may have changed while the window was hidden.
// The paste button takes its state from the host's command here; UpdateButtons leaves it alone.
void TFormFrameProp::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FillRegionList();
    SBPaste->setEnabled(FHost.CommandEnabled(TToolCommand::PasteObject));
    ShowSideButtons();
    ShowDatabaseCombo(FHost.DatabaseEditorShown());
}

// ---------------------------------------------------------------- database

void TFormFrameProp::FillDatabaseCombo()
{
    ComboBoxDB->clear();
    // Entry 0 stands for no database. DatabaseChosen and FillRegionList rely on this position, so
    // it has to be added before the files.
    ComboBoxDB->addItem(MessageText(45));
    const QDir folder(TessaroGlobals().DatabaseFolder);
    for (const QString &name : folder.entryList({QStringLiteral("*.pdb")}, QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        TPrintDB check;
        // A file that fails the check is left out, so it cannot be chosen and a frame that names
        // it falls back to entry 0.
        if (!check.CheckFile(folder.filePath(name), true))
            continue;
        // Cuts the four characters of the extension and shows underscores as spaces: "my_list.pdb"
        // becomes "my list". Frames store this shown form, not the file name.
        ComboBoxDB->addItem(name.left(name.size() - 4).replace(u'_', u' '));
    }
    ComboBoxDB->setCurrentIndex(0);
    FLastDatabaseIndex = 0;
}

// Compares without regard to case and falls back to entry 0 when no entry matches.
void TFormFrameProp::SelectDatabase(const QString &name)
{
    int index = 0;
    for (int i = 0; i < ComboBoxDB->count(); ++i)
        if (ComboBoxDB->itemText(i).compare(name, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    ComboBoxDB->setCurrentIndex(index);
    FLastDatabaseIndex = index;
}

void TFormFrameProp::ShowDatabaseCombo(bool visible)
{
    if (TessaroGlobals().DesignInfo.PartitionId == QStringLiteral("23"))
        return;
    ComboBoxDB->setVisible(visible);
    LabelConnection->setVisible(visible);
    ListBoxShapes->setFixedHeight(visible ? 120 : 155);
}

// Changes the frame's database after the user agrees to lose the existing links. The question
// appears only if the frame already names a database and another entry was chosen; a first choice
// goes straight through.
void TFormFrameProp::DatabaseChosen()
{
    TWorkForm *doc = Document();
    TWorkFrame *frame = Frame();
    if (!doc || !frame)
        return;
    const QString old = frame->DatabaseName;
    const QString chosen = ComboBoxDB->currentText();
    if (old != chosen && !old.isEmpty() && old != ComboBoxDB->itemText(0)) {
        const QString question = MessageText(32) + old + QStringLiteral("\"\n\r") + MessageText(33);
        if (MessageBox(question, QString(), MB_OKCANCEL) != IDOK) {
            // On refusal the combo box already shows the new choice, so it is set back to the name
            // the frame still has.
            SelectDatabase(old);
            return;
        }
        // The objects are unbound while the frame still has its old database; the new one is set
        // afterwards.
        doc->UnbindDatabaseObjects();
        FHost.RepaintEditWindows();
    }
    // An index of 0 passes false, which tells the document that the frame has no database,
    // whatever the entry's text says.
    doc->SetFrameDatabase(ComboBoxDB->currentIndex() > 0, chosen);
    FLastDatabaseIndex = ComboBoxDB->currentIndex();
    TWorkForm::TakeSnapshot(*doc);
}

// ---------------------------------------------------------------- buttons and sides

void TFormFrameProp::UpdateButtons()
{
    const TWorkFrame *frame = Frame();
    bool nonCalendar = false;
    if (frame)
        frame->AnySelected(nonCalendar);
    SBDelete->setEnabled(nonCalendar);
    SBcopy->setEnabled(nonCalendar);
    // ShowShapeInfo leaves a text only when exactly one region is selected, so a text that isn't
    // empty serves as the test for a single selection.
    const bool one = !FHost.ShapeInfo().isEmpty();
    toBackButton->setEnabled(one);
    toFrontButton->setEnabled(one);
}

void TFormFrameProp::ShowSideButtons()
{
    const TWorkForm *doc = Document();
    ShowSideViewButtons({sbFirstSec, SBFirst, sbSec}, doc && doc->TwoSided);
}

void TFormFrameProp::SideViewClicked(int view)
{
    ChooseSideView({sbFirstSec, SBFirst, sbSec}, view, FHost);
}

// ---------------------------------------------------------------- the region list

int TFormFrameProp::EntryOfRegion(int region) const { return ListBoxShapes->count() - 1 - region; }
// The same subtraction works both ways: with 4 entries, region 0 is entry 3 and entry 3 is region
// 0. It uses the list's own count, so it gives wrong regions while the list is only partly filled.
int TFormFrameProp::RegionOfEntry(int entry) const { return ListBoxShapes->count() - 1 - entry; }

// Rebuilds the list from the frame, and can also write to the frame: a database name with no entry
// in the combo box is cleared together with HasDatabase.
void TFormFrameProp::FillRegionList()
{
    TWorkFrame *frame = Frame();
    ListBoxShapes->clear();
    if (!frame)
        return;
    // Inserting each name at the top puts the last region first and region 0 at the bottom.
    for (int i = 0; i < frame->GetRegionCount(); ++i)
        ListBoxShapes->insertItem(0, frame->GetRegionName(i));
    SelectDatabase(frame->DatabaseName);
    if (ComboBoxDB->currentIndex() == 0) {
        frame->DatabaseName.clear();
        frame->HasDatabase = false;
    }
    SyncRegionListSelection(frame->GetRegionCount() - 1, false);
}

// Copies the frame's selection to the list. The parameter last is the entry of region 0, so region
// i is at last - i: with last = 3, region 1 is entry 2. Entries outside the list are skipped.
void TFormFrameProp::SyncRegionListSelection(int last, bool snapshotIfChanged)
{
    TWorkFrame *frame = Frame();
    if (!frame)
        return;
    const int count = std::min(frame->GetRegionCount(), ListBoxShapes->count());
    // Compares before the list is rewritten, because afterwards no difference would be left to
    // find. One snapshot is enough however many entries differ. FillRegionList passes false, as
    // its new entries are all unselected and would look like a change.
    if (snapshotIfChanged) {
        for (int i = 0; i < count; ++i) {
            const int entry = last - i;
            if (entry < 0 || entry >= ListBoxShapes->count())
                continue;
            if (ListBoxShapes->item(entry)->isSelected() != frame->IsRegionSelected(i)) {
                if (TWorkForm *doc = Document())
                    TWorkForm::TakeSnapshot(*doc);
                break;
            }
        }
    }
    const QSignalBlocker quiet(ListBoxShapes);
    for (int i = 0; i < count; ++i) {
        const int entry = last - i;
        if (entry >= 0 && entry < ListBoxShapes->count())
            ListBoxShapes->item(entry)->setSelected(frame->IsRegionSelected(i));
    }
    // This order matters: UpdateButtons reads the shape text that ShowShapeInfo has just set.
    ShowShapeInfo();
    UpdateButtons();
    UpdateCornerFields(false);
}

void TFormFrameProp::RefreshRegionList()
{
    FillRegionList();
    TWorkFrame *frame = Frame();
    if (frame && frame->GetSelectedIndex() >= 0) {
        const int entry = EntryOfRegion(frame->GetSelectedIndex());
        // NoUpdate moves the current row alone; the default would also change the selection just
        // copied from the frame.
        if (entry >= 0 && entry < ListBoxShapes->count())
            ListBoxShapes->setCurrentRow(entry, QItemSelectionModel::NoUpdate);
    }
    UpdateCornerFields(false);
    AddSelectionToUpdateRect();
}

// Selects one region without clearing the others, so callers deselect first when they want a fresh
// selection. The region's area is added to the update area after the change, when it belongs to
// the selection.
void TFormFrameProp::SelectRegionFromList(int index, bool select, bool makeCurrent)
{
    FHost.SwitchToArrowTool();
    if (TWorkFrame *frame = Frame()) {
        frame->SelectRegion(index, select, makeCurrent);
        frame->AddSelectionToUpdateRect();
    }
}

void TFormFrameProp::AddSelectionToUpdateRect()
{
    if (TWorkFrame *frame = Frame())
        frame->AddSelectionToUpdateRect();
}

// Publishes name and kind for a single selected region, and an empty text for none or several.
// UpdateButtons depends on that difference.
void TFormFrameProp::ShowShapeInfo()
{
    TWorkFrame *frame = Frame();
    const int single = SingleSelectedRegion(frame);
    if (single >= 0) {
        int kind = 0;
        bool fromDatabase = false;
        frame->GetObjectInfo(single, kind, fromDatabase);
        FHost.SetShapeInfo(MessageText(30) + frame->GetRegionName(single) + QStringLiteral("  ") + MessageText(31) +
                           KindText(frame->GetObjectKind(single), fromDatabase, FHost.CalendarCaption()));
    } else
        FHost.SetShapeInfo(QString());
    FHost.SetCommandEnabled(TToolCommand::ObjectProperties, single >= 0);
    // Image editing is offered for these four edit kinds only, and not when the frame reports no
    // edit kind.
    int editKind = 0;
    const bool editable = frame && frame->GetSelectedEditKind(editKind) &&
                          (editKind == 3 || editKind == 6 || editKind == 7 || editKind == 8);
    FHost.SetCommandEnabled(TToolCommand::ImageEdit, editable);
}

// Shows the lower left corner of the single selected region, or turns both fields off. With
// keepCloseText, a typed number that is near enough to the real position stays as the user wrote
// it. In placing mode nothing is touched, the front and back buttons included.
void TFormFrameProp::UpdateCornerFields(bool keepCloseText)
{
    if (Placing())
        return;
    TWorkFrame *frame = Frame();
    const int single = SingleSelectedRegion(frame);
    if (single < 0) {
        EditX->SetActive(false);
        EditY->SetActive(false);
    } else {
        const QRect bounds = frame->RegionBounds(single);
        CornerX = float(bounds.left());
        // Qt's bottom() is top + height - 1, so a rectangle with top 10 and height 20 gives 29.
        CornerY = float(bounds.bottom());
        const int unit = FHost.DisplayUnit();
        // A zoom of zero or less counts as 1, which keeps the division below valid.
        const double zoom = frame->Zoom > 0 ? frame->Zoom : 1.0;
        auto rewrite = [&](TCornerEdit *edit, float corner) {
            if (keepCloseText && edit->isEnabled()) {
                bool number = false;
                const double typed = edit->text().trimmed().toDouble(&number);
                const double shown = unit == 1 ? std::round(CornerDisplayValue(corner, unit))
                                               : CornerDisplayValue(corner, unit);
                // The tolerance shrinks as the zoom grows. At zoom 2 it is 0.5, so a typed 10.3
                // stays when the position is 10.0, while 10.6 is replaced.
                if (number && std::abs(typed - shown) <= 1.0 / zoom)
                    return;
            }
            edit->SetActive(true);
            edit->setText(CornerDisplayText(corner, unit));
        };
        rewrite(EditX, CornerX);
        rewrite(EditY, CornerY);
    }
    toBackButton->setEnabled(EditX->isEnabled());
    toFrontButton->setEnabled(EditX->isEnabled());
}

void TFormFrameProp::RepaintEntries() { ListBoxShapes->viewport()->update(); }

// ---------------------------------------------------------------- user actions

void TFormFrameProp::ListClicked()
{
    TWorkFrame *frame = Frame();
    const int entry = ListBoxShapes->currentRow();
    if (!frame || entry < 0)
        return;
    // Must come before the regions are deselected, so that the area of the old selection is
    // redrawn too.
    frame->AddSelectionToUpdateRect();
    frame->EndShapeEdit(true, true);
    for (int i = 0; i < frame->GetRegionCount(); ++i)
        frame->SelectRegion(i, false, false);
    const int region = RegionOfEntry(entry);
    const QSignalBlocker quiet(ListBoxShapes);
    // A fixed contour is not selected; as all regions were deselected above, such a click leaves
    // the frame with no selection.
    if (TessaroGlobals().ContoursFixed && frame->GetObjectKind(region) == okContour) {
        for (int e = 0; e < ListBoxShapes->count(); ++e)
            if (frame->GetObjectKind(RegionOfEntry(e)) == okContour)
                ListBoxShapes->item(e)->setSelected(false);
    } else
        SelectRegionFromList(region, true, true);
    for (int e = 0; e < ListBoxShapes->count(); ++e)
        ListBoxShapes->item(e)->setSelected(frame->IsRegionSelected(RegionOfEntry(e)));
    UpdateCornerFields(false);
    FHost.RepaintEditWindows();
    ShowShapeInfo();
    UpdateButtons();
}

// Works the other way round from a click: the list's selection, possibly of several entries, is
// taken over into the frame. A region becomes current only when it is the sole one chosen.
void TFormFrameProp::ListKeyReleased()
{
    TWorkFrame *frame = Frame();
    if (!frame)
        return;
    frame->EndShapeEdit(true, true);
    for (int i = 0; i < frame->GetRegionCount(); ++i)
        frame->SelectRegion(i, false, false);
    const QList<QListWidgetItem *> chosen = ListBoxShapes->selectedItems();
    for (QListWidgetItem *item : chosen)
        SelectRegionFromList(RegionOfEntry(ListBoxShapes->row(item)), true, chosen.size() == 1);
    UpdateCornerFields(false);
    FHost.RepaintEditWindows();
    ShowShapeInfo();
    UpdateButtons();
}

void TFormFrameProp::ListDoubleClicked()
{
    const TWorkFrame *frame = Frame();
    if (frame && frame->GetSelectedIndex() >= 0 && !Placing())
        FHost.RunCommand(TToolCommand::ObjectProperties);
}

// Moves the whole selection, in design pixels. A zero move returns early and saves the repaint.
void TFormFrameProp::MoveSelectionBy(int dx, int dy)
{
    TWorkFrame *frame = Frame();
    if (!frame || (dx == 0 && dy == 0))
        return;
    frame->MoveSelectionInDesignPixels(dx, dy);
    FHost.RepaintEditWindows();
}

// Turns an entered position into a relative move along one axis. If the stored corner is 40 and
// the value is 55, the selection moves by 15.
void TFormFrameProp::CornerEntered(bool horizontal)
{
    TCornerEdit *edit = horizontal ? EditX : EditY;
    const float corner = horizontal ? CornerX : CornerY;
    int value = 0;
    bool limited = false;
    if (!edit->EnteredValue(corner, value, limited))
        return;
    // Taken before the move, so the snapshot holds the old position.
    if (TWorkForm *doc = Document())
        TWorkForm::TakeSnapshot(*doc);
    if (limited)
        edit->setText(QStringLiteral("100"));
    const int delta = value - RoundInt(corner);
    if (horizontal)
        MoveSelectionBy(delta, 0);
    else
        MoveSelectionBy(0, delta);
    // Reads the corner back from the moved region, so the next entry is measured from the new
    // place, and keeps the typed text if it is close.
    UpdateCornerFields(true);
}

// ---------------------------------------------------------------- keys

bool TFormFrameProp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ListBoxShapes && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // An exact match: Ctrl+Shift+C is not taken as copy.
        const bool ctrlOnly = key->modifiers() == Qt::ControlModifier;
        if (key->key() == Qt::Key_Delete && SBDelete->isEnabled()) {
            SBDelete->click();
            return true;
        }
        if (ctrlOnly && key->key() == Qt::Key_C && SBcopy->isEnabled()) {
            SBcopy->click();
            return true;
        }
        if (ctrlOnly && key->key() == Qt::Key_V && SBPaste->isEnabled()) {
            SBPaste->click();
            return true;
        }
    }
    if (watched == ListBoxShapes && event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Any other release takes over the list's selection, since the list has already handled
        // the press by then. Releasing F1, F2 or F4 leaves the frame's selection alone.
        if (key != Qt::Key_F1 && key != Qt::Key_F2 && key != Qt::Key_F4)
            ListKeyReleased();
    }
    return QWidget::eventFilter(watched, event);
}

// The main window's keys get the first chance; what is not taken there goes to the normal widget
// handling. The last argument tells a press (false) from a release (true).
void TFormFrameProp::keyPressEvent(QKeyEvent *event)
{
    if (!ForwardMainWindowKey(FHost, event, false))
        QWidget::keyPressEvent(event);
}

void TFormFrameProp::keyReleaseEvent(QKeyEvent *event)
{
    if (!ForwardMainWindowKey(FHost, event, true))
        QWidget::keyReleaseEvent(event);
}
