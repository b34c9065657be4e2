/*
 * Shows one record as a grid with a row per database field, the name on the left and the value on
 * the right, and a preview for picture fields. The caller fills it with SetValues, runs it as a
 * dialog and reads Values after an accept; nothing here writes to the database. Rows follow the
 * field order found at construction, so a changed structure needs a new window. FPictureRows links
 * the picture list to the grid: entry i of the list stands for row FPictureRows[i].
 */
#include "editor/EditRecordDB.h"

#include "document/database/PrintDataBase.h"
#include "editor/WorkDataBase.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/DialogService.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

namespace {

constexpr int PreviewSide = 180;
constexpr int GridWidth = 320;

// The value cells' editor: Escape cancels the whole record, as the window's prompt says, not
// only the value being typed (the editor is closed first, so the window shows no stale text
// when it is used again).
class TRecordValueDelegate : public QStyledItemDelegate {
public:
    explicit TRecordValueDelegate(QDialog &window) : QStyledItemDelegate(&window), FWindow(window) {}

protected:
    // The reject is queued, so the window closes only after the editor's own key event has been
    // dealt with. Returning true keeps the base class from handling Escape as well.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *editor = qobject_cast<QWidget *>(object);
        if (editor && event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
            QMetaObject::invokeMethod(&FWindow, &QDialog::reject, Qt::QueuedConnection);
            return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    QDialog &FWindow;
};

}   // namespace

TFormEditRecordDB::TFormEditRecordDB(const TDBTexts &texts, TPrintDB &db, QWidget *parent)
    : QDialog(parent), FTexts(texts), FDb(db)
{
    setObjectName(QStringLiteral("FormEditRecordDB"));
    setWindowTitle(texts.Caption(42).left(20) + db.Name);
    auto *prompt = new QLabel(texts.Caption(43), this);

    FGrid = new QTableWidget(db.FieldCount(), 2, this);
    FGrid->horizontalHeader()->hide();
    FGrid->verticalHeader()->hide();
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The filter sees F2 before the grid does, which could otherwise take that key as the start of
    // editing.
    FGrid->installEventFilter(this);
    // A view does not own its delegate; this one is a child of the window and goes with it.
    FGrid->setItemDelegate(new TRecordValueDelegate(*this));
    int nameWidth = 0;
    const QFontMetrics metrics(FGrid->font());
    QStringList pictureNames;
    for (int32_t f = 0; f < db.FieldCount(); ++f) {
        auto *name = new QTableWidgetItem(db.Fields[f].FieldName);
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        FGrid->setItem(f, 0, name);
        // Each value cell gets an item, even an empty one, because SetValues, Values and the
        // preview use the item without a null test.
        FGrid->setItem(f, 1, new QTableWidgetItem());
        nameWidth = std::max(nameWidth, metrics.horizontalAdvance(db.Fields[f].FieldName));
        if (db.Fields[f].FieldType == ftPicture) {
            FPictureRows << f;
            pictureNames << db.Fields[f].FieldName;
        }
    }
    const int rowHeight = FGrid->verticalHeader()->defaultSectionSize();
    const bool scrolls = db.FieldCount() >= 16;
    // With rows 30 high, 3 fields give 3 * 32 + 1 = 97, and 16 or more give a fixed 15 * 30 + 30 =
    // 480. A database without fields still gets the height of one row.
    const int gridHeight = !scrolls ? std::max(1, db.FieldCount()) * (rowHeight + 2) + 1 : 15 * rowHeight + 30;
    // A grid that scrolls is wider by its scroll bar, so that both columns still show whole.
    const int gridWidth = GridWidth + (scrolls ? FGrid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FGrid) : 0);
    // A longest name of 60 pixels gives columns of 70 and 248; from 140 on the name column stays
    // at 150 and the values keep 168.
    FGrid->setColumnWidth(0, std::min(nameWidth + 10, 150));
    FGrid->setColumnWidth(1, GridWidth - FGrid->columnWidth(0) - 2);
    prompt->setGeometry(10, 6, FPictureRows.isEmpty() ? 270 : 445, 18);
    FGrid->setGeometry(10, 28, gridWidth, gridHeight);
    connect(FGrid, &QTableWidget::currentCellChanged, this, [this](int row) { CellSelected(row); });

    FPreview = new QLabel(this);
    FPreview->setGeometry(gridWidth + 20, 28, PreviewSide, PreviewSide);
    FPreview->setAlignment(Qt::AlignCenter);
    FPreview->setFrameShape(QFrame::Box);
    FPreview->installEventFilter(this);
    FPictureFields = new QComboBox(this);
    FPictureFields->setGeometry(gridWidth + 20, 28 + PreviewSide + 6, PreviewSide, 24);
    FPictureFields->addItems(pictureNames);
    // The activated signal comes only from a choice by the user, so code that sets the index must
    // refresh the preview itself.
    connect(FPictureFields, &QComboBox::activated, this, [this] { RefreshPreview(); });
    // A child of the viewport, so the cell rectangles from visualRect can be used for its position
    // directly.
    FLoad = new QPushButton(QStringLiteral("..."), FGrid->viewport());
    FLoad->hide();
    connect(FLoad, &QPushButton::clicked, this, &TFormEditRecordDB::LoadPictureClick);
    const bool pictures = !FPictureRows.isEmpty();
    FPreview->setVisible(pictures);
    FPictureFields->setVisible(pictures);

    // The buttons go below the grid or the picture list, whichever reaches further down.
    int buttonsTop = 28 + gridHeight + 30;
    if (pictures)
        buttonsTop = std::max(buttonsTop, FPictureFields->geometry().bottom() + 10);
    FSave = new QPushButton(texts.Caption(44), this);
    FSave->setGeometry(10, buttonsTop, 110, 25);
    FCancel = new QPushButton(texts.Caption(45), this);
    FCancel->setGeometry(130, buttonsTop, 90, 25);
    // Keeps Enter in the grid from pressing one of the buttons.
    FSave->setAutoDefault(false);
    FCancel->setAutoDefault(false);
    connect(FSave, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    const int width = pictures ? gridWidth + 20 + PreviewSide + 15 : gridWidth + 20;
    setFixedSize(width, buttonsTop + 25 + 20);
}

// Missing values become empty cells and surplus ones are ignored. The preview is not refreshed
// here but when the window is shown.
void TFormEditRecordDB::SetValues(const QStringList &values)
{
    for (int r = 0; r < FGrid->rowCount(); ++r)
        FGrid->item(r, 1)->setText(values.value(r));
    if (!FPictureRows.isEmpty()) {
        // The first picture field whose file is there is shown.
        int first = 0;
        for (int i = 0; i < FPictureRows.size(); ++i)
            if (QFileInfo(values.value(FPictureRows[i])).isFile()) {
                first = i;
                break;
            }
        FPictureFields->setCurrentIndex(first);
    }
}

QStringList TFormEditRecordDB::Values() const
{
    QStringList values;
    for (int r = 0; r < FGrid->rowCount(); ++r)
        values << FGrid->item(r, 1)->text();
    return values;
}

// The grid row of the picture field chosen in the list, or -1 when the database has none.
int TFormEditRecordDB::PictureRowOfList() const
{
    const int i = FPictureFields->currentIndex();
    return i >= 0 && i < FPictureRows.size() ? FPictureRows[i] : -1;
}

void TFormEditRecordDB::CellSelected(int row)
{
    FPictureRow = row;
    if (row >= 0 && FPictureRows.contains(row)) {
        FLoad->setGeometry(FGrid->visualRect(FGrid->model()->index(row, 1)).adjusted(0, 0, 0, 0));
        const QRect cell = FGrid->visualRect(FGrid->model()->index(row, 1));
        // The button takes the right 24 pixels of the value cell, leaving the rest for the text.
        FLoad->setGeometry(cell.right() - 24, cell.top(), 24, cell.height());
        FLoad->show();
    } else {
        FLoad->hide();
    }
    RefreshPreview();
}

// Follows the picture list, not the grid's current row. An empty path, a missing file and a
// picture that cannot be read all end in the same white square with a message.
void TFormEditRecordDB::RefreshPreview()
{
    if (FPictureRows.isEmpty())
        return;
    const int row = PictureRowOfList();
    const QString path = row >= 0 ? FGrid->item(row, 1)->text() : QString();
    QImage picture;
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        QImageReader reader(path);
        const QSize size = reader.size();
        if (size.isValid() && (size.width() > PreviewSide || size.height() > PreviewSide)) {
            // Fitted into the preview, keeping its aspect.
            const double h = size.height(), w = size.width();
            // The longer side becomes 180: a picture of 720 by 360 is read as 180 by 90, one of
            // 400 by 800 as 90 by 180. Smaller pictures, and those whose size is not known
            // beforehand, are read unscaled.
            reader.setScaledSize(h > w ? QSize(int(std::lround(PreviewSide / (h / w))), PreviewSide)
                                       : QSize(PreviewSide, int(std::lround(PreviewSide * h / w))));
        }
        picture = reader.read();
    }
    if (picture.isNull()) {
        QPixmap empty(PreviewSide, PreviewSide);
        empty.fill(Qt::white);
        QPainter painter(&empty);
        painter.drawText(40, 80 + painter.fontMetrics().ascent(), FTexts.Message(26));
        FPreview->setPixmap(empty);
    } else {
        FPreview->setPixmap(QPixmap::fromImage(picture));
    }
}

void TFormEditRecordDB::LoadPictureClick()
{
    // The current row is used if it is a picture field, otherwise the field chosen in the list.
    const int row = FPictureRow >= 0 && FPictureRows.contains(FPictureRow) ? FPictureRow : PictureRowOfList();
    if (row < 0)
        return;
    TFileDialogRequest request;
    request.Folder = TessaroGlobals().DatabaseFolder + QStringLiteral("Image/");
    request.Filter = QStringLiteral("Pictures|*.bmp;*.jpg;*.jpeg;*.png;*.gif;*.tif;*.tiff;*.psd;*.pcx;*.tga;*.wmf;*.emf|All files|*.*");
    const QString path = DialogService().OpenFileName(request);
    if (path.isEmpty())
        return;
    // The cell takes the full path as chosen; no file is copied here.
    FGrid->item(row, 1)->setText(path);
    const int listed = int(FPictureRows.indexOf(row));
    if (listed >= 0)
        FPictureFields->setCurrentIndex(listed);
    RefreshPreview();
}

void TFormEditRecordDB::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FLoad->hide();
    if (FGrid->rowCount() > 0)
        FGrid->setCurrentCell(0, 1);
    // Needed even after setCurrentCell, which sends no signal when that cell was already current,
    // as can happen when the window is shown again.
    RefreshPreview();
    FGrid->setFocus();
}

void TFormEditRecordDB::keyPressEvent(QKeyEvent *event)
{
    // Catches F2 when the key reaches the window itself; the event filter handles it for the grid.
    if (event->key() == Qt::Key_F2) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFormEditRecordDB::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FGrid && event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F2) {
        accept();
        return true;
    }
    if (watched == FPreview && event->type() == QEvent::MouseButtonDblClick) {
        const int row = PictureRowOfList();
        if (row >= 0) {
            // Making the row current first sets FPictureRow through CellSelected, so
            // LoadPictureClick fills the field being previewed and not another picture row.
            FGrid->setCurrentCell(row, 1);
            LoadPictureClick();
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
