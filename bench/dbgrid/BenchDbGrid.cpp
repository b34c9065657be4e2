// The record grid editor over an open database of 100,000 records of 8 fields: the window shown
// to its first page, and its grid paged from top to bottom (a Page Down and a repaint at a time),
// against a plain QTableView over a minimal model of the same strings, as large as the editor's
// grid and with its row height (so both page alike), in the same run. Each case runs once a round
// beside its peer; each ratio, the median over the rounds of the paired runs, must stay within
// 1.1, else the run fails.
#include "document/database/PrintDataBase.h"
#include "editor/EditDataBase.h"
#include "editor/WorkDataBase.h"

#include "bench/common/FastestReporter.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>

#include <benchmark/benchmark.h>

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

void FillDatabase(TPrintDB &db)
{
    db.Clear();
    db.Name = QStringLiteral("people.pdb");
    for (int f = 0; f < Fields; ++f) {
        db.AddField();
        db.Fields.back().FieldType = ftText;
        db.Fields.back().FieldName = QStringLiteral("Field%1").arg(f + 1);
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

void FirstPagePlain(benchmark::State &state)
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
    benchmark::RegisterBenchmark("Paging/editor", PagingEditor)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("Paging/plain", PagingPlain)->Unit(benchmark::kMillisecond)->Iterations(1);
}

}   // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TFastestReporter reporter;
    RunRounds(reporter, Rounds, RegisterRound);
    reporter.ReportLimit(reporter.PairedRatio("FirstPage/editor/iterations:10", "FirstPage/plain/iterations:10"), 1.1,
                         "grid editor to its first page / plain table view: %.2f (limit 1.1)\n");
    reporter.ReportLimit(reporter.PairedRatio("Paging/editor/iterations:1", "Paging/plain/iterations:1"), 1.1,
                         "grid editor paged top to bottom / plain table view: %.2f (limit 1.1)\n");
    benchmark::Shutdown();
    return reporter.ExitStatus();
}
