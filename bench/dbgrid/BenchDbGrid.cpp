// The record grid editor over an open database of 100,000 records of 8 fields: the window shown
// to its first page, and its grid paged from top to bottom (a Page Down and a repaint at a time),
// against a plain QTableView over a minimal model of the same strings, as large as the editor's
// grid and with its row height and column widths (so both show and page alike), in the same run.
// To its first page the editor is its whole window with the program's captions, made, shown and
// painted; the plain view is shown alike, in a window of stock Qt controls standing where the
// editor's stand with the same texts, so both sides paint the same window. The bare plain view
// is timed beside them for reference. Each case runs once a round beside its peer; each ratio,
// the median over the rounds of the paired runs, must stay within 1.1, else the run fails.
#include "document/database/PrintDataBase.h"
#include "editor/EditDataBase.h"
#include "editor/WorkDataBase.h"

#include "bench/common/FastestReporter.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int Records = 100000;
constexpr int Fields = 8;

const QList<QStringList> &Rows()
{
    static const QList<QStringList> rows = [] {
        QList<QStringList> made;
        made.reserve(Records);
        for (int r = 0; r < Records; ++r) {
            QStringList row;
            row << QStringLiteral("Name %1").arg(r) << QStringLiteral("Surname %1").arg(r % 977)
                << QStringLiteral("City %1").arg(r % 131) << QStringLiteral("%1 Main Street").arg(r % 5000)
                << QString::number(10000 + r % 90000) << QString::number(r * 7 % 100) << QString::number(r % 3)
                << QStringLiteral("note %1").arg(r % 17);
            made << row;
        }
        return made;
    }();
    return rows;
}

QString FieldName(int field)
{
    return QStringLiteral("Field%1").arg(field + 1);
}

void FillDatabase(TPrintDB &db)
{
    db.Clear();
    db.Name = QStringLiteral("people.pdb");
    for (int f = 0; f < Fields; ++f) {
        db.AddField();
        db.Fields.back().FieldType = ftText;
        db.Fields.back().FieldName = FieldName(f);
    }
    for (const QStringList &row : Rows()) {
        db.Records.append(row);
        db.Marks.append(false);
    }
}

class TPlainModel : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(Rows().size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : Fields; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(Rows()[index.row()][index.column()]) : QVariant();
    }
    // The field names over the columns, as the editor has them.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return FieldName(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
};

// A plain view shaped like the editor's grid, before its model is set.
void ShapeLike(QTableView &view, const QTableView &grid)
{
    view.resize(grid.size());
    view.verticalHeader()->hide();
    view.verticalHeader()->setDefaultSectionSize(grid.verticalHeader()->defaultSectionSize());
}

void TakeColumnWidths(QTableView &view, const QTableView &grid)
{
    for (int c = 0; c < Fields; ++c)
        view.setColumnWidth(c, grid.columnWidth(c));
}

// Stock controls standing as the source's children stand, with their texts and states; the grid
// becomes a plain view over the model, shaped like it.
void TwinChildren(const QWidget &source, QWidget &twin, QAbstractItemModel &model)
{
    for (QObject *object : source.children()) {
        auto *from = qobject_cast<const QWidget *>(object);
        if (!from || from->isWindow())
            continue;
        QWidget *made = nullptr;
        if (auto *grid = qobject_cast<const QTableView *>(from)) {
            auto *view = new QTableView(&twin);
            ShapeLike(*view, *grid);
            view->setModel(&model);
            TakeColumnWidths(*view, *grid);
            made = view;
        } else if (auto *group = qobject_cast<const QGroupBox *>(from)) {
            made = new QGroupBox(group->title(), &twin);
            TwinChildren(*group, *made, model);
        } else if (auto *radio = qobject_cast<const QRadioButton *>(from)) {
            auto *button = new QRadioButton(radio->text(), &twin);
            button->setChecked(radio->isChecked());
            made = button;
        } else if (auto *check = qobject_cast<const QCheckBox *>(from)) {
            auto *box = new QCheckBox(check->text(), &twin);
            box->setChecked(check->isChecked());
            made = box;
        } else if (auto *push = qobject_cast<const QPushButton *>(from)) {
            auto *button = new QPushButton(push->text(), &twin);
            button->setAutoDefault(push->autoDefault());
            made = button;
        } else if (auto *edit = qobject_cast<const QLineEdit *>(from)) {
            made = new QLineEdit(edit->text(), &twin);
        } else if (auto *combo = qobject_cast<const QComboBox *>(from)) {
            auto *box = new QComboBox(&twin);
            for (int i = 0; i < combo->count(); ++i)
                box->addItem(combo->itemText(i));
            box->setCurrentIndex(combo->currentIndex());
            made = box;
        } else if (auto *label = qobject_cast<const QLabel *>(from)) {
            made = new QLabel(label->text(), &twin);
        }
        if (!made)
            continue;
        made->setGeometry(from->geometry());
        made->setEnabled(from->isEnabled());
        if (from->isHidden())
            made->hide();
    }
}

// Pages the view from its first row to its last; the pages it took.
int PageThrough(QTableView &view)
{
    view.setCurrentIndex(view.model()->index(0, 0));
    view.scrollToTop();
    int pages = 0;
    const int last = view.model()->rowCount() - 1;
    while (view.currentIndex().row() < last) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(&view, &press);
        view.viewport()->repaint();
        ++pages;
    }
    return pages;
}

struct TFixture {
    TFixture()
    {
        Texts.Load(QStringLiteral(TESSARO_DB_TEXTS));
        FillDatabase(Db);
        Editor = std::make_unique<TFormEditDB>(Texts, Db);
        ShapeLike(Plain, *Editor->Grid());
        Plain.setModel(&Model);
        TakeColumnWidths(Plain, *Editor->Grid());
    }
    TDBTexts Texts;
    TPrintDB Db;
    std::unique_ptr<TFormEditDB> Editor;
    TPlainModel Model;
    QTableView Plain;
};

TFixture &Fixture()
{
    static TFixture fixture;
    return fixture;
}

void FirstPageEditor(benchmark::State &state)
{
    TFixture &f = Fixture();
    for (auto _ : state) {
        TFormEditDB editor(f.Texts, f.Db);
        editor.show();
        benchmark::DoNotOptimize(editor.grab());
        editor.hide();
    }
}

// The stock window of the plain view, made as the first page's peer makes it.
struct TStockWindow {
    explicit TStockWindow(const QDialog &editor)
    {
        Window.setWindowTitle(editor.windowTitle());
        Window.setFixedSize(editor.size());
        TwinChildren(editor, Window, Model);
    }
    TPlainModel Model;
    QDialog Window;
};

// Whether the stock window paints as the editor does, but for the grid's inside (whose current
// row the editor shows selected).
bool PaintsAlike(TFixture &f)
{
    TFormEditDB editor(f.Texts, f.Db);
    TStockWindow stock(editor);
    editor.show();
    stock.Window.show();
    QImage ours = editor.grab().toImage();
    QImage theirs = stock.Window.grab().toImage();
    const QTableView &grid = *editor.Grid();
    const QRect inside(grid.viewport()->mapTo(&editor, QPoint()), grid.viewport()->size());
    for (QImage *shot : {&ours, &theirs}) {
        QPainter blank(shot);
        blank.fillRect(inside, Qt::black);
    }
    return ours == theirs;
}

void FirstPagePlain(benchmark::State &state)
{
    TFixture &f = Fixture();
    for (auto _ : state) {
        TStockWindow stock(*f.Editor);
        stock.Window.show();
        benchmark::DoNotOptimize(stock.Window.grab());
        stock.Window.hide();
    }
}

void FirstPageBareView(benchmark::State &state)
{
    TFixture &f = Fixture();
    for (auto _ : state) {
        TPlainModel model;
        QTableView view;
        ShapeLike(view, *f.Editor->Grid());
        view.setModel(&model);
        TakeColumnWidths(view, *f.Editor->Grid());
        view.show();
        benchmark::DoNotOptimize(view.grab());
        view.hide();
    }
}

void PagingEditor(benchmark::State &state)
{
    TFixture &f = Fixture();
    f.Editor->show();
    for (auto _ : state)
        state.counters["pages"] = PageThrough(*f.Editor->Grid());
    f.Editor->hide();
}

void PagingPlain(benchmark::State &state)
{
    TFixture &f = Fixture();
    f.Plain.show();
    for (auto _ : state)
        state.counters["pages"] = PageThrough(f.Plain);
    f.Plain.hide();
}

constexpr int Rounds = 5;

void RegisterRound()
{
    benchmark::RegisterBenchmark("FirstPage/editor", FirstPageEditor)->Unit(benchmark::kMillisecond)->Iterations(10);
    benchmark::RegisterBenchmark("FirstPage/plain", FirstPagePlain)->Unit(benchmark::kMillisecond)->Iterations(10);
    benchmark::RegisterBenchmark("FirstPage/bare-view", FirstPageBareView)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10);
    benchmark::RegisterBenchmark("Paging/editor", PagingEditor)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("Paging/plain", PagingPlain)->Unit(benchmark::kMillisecond)->Iterations(1);
}

}   // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!PaintsAlike(Fixture())) {
        std::fprintf(stderr, "the plain view's stock window paints otherwise than the editor's\n");
        return 1;
    }
    TFastestReporter reporter;
    RunRounds(reporter, Rounds, RegisterRound);
    reporter.ReportLimit(
        reporter.PairedRatio("FirstPage/editor/iterations:10", "FirstPage/plain/iterations:10"), 1.1,
        "grid editor to its first page / plain table view in a stock window alike: %.2f (limit 1.1)\n");
    if (const auto bare = reporter.PairedRatio("FirstPage/editor/iterations:10", "FirstPage/bare-view/iterations:10"))
        std::printf("grid editor to its first page / bare plain table view, for reference: %.2f\n", *bare);
    reporter.ReportLimit(reporter.PairedRatio("Paging/editor/iterations:1", "Paging/plain/iterations:1"), 1.1,
                         "grid editor paged top to bottom / plain table view: %.2f (limit 1.1)\n");
    benchmark::Shutdown();
    return reporter.ExitStatus();
}
