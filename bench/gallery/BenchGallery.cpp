// The template gallery on a level of 2,000 templates: listing the level (TGalleryModel::Refresh)
// against QDir::entryList with the same filter and sort, limit 1.1; one page of 25 previews
// (the page's entries and their cells, as the gallery window fills them) against decoding the
// same pictures with QImageReader at cell size and drawing them with QPainter, limit 1.2. Only
// the page shown is held decoded in both. Each case runs once a round; the ratios are medians
// over the rounds of the paired runs.
#include "document/form/GalleryModel.h"
#include "document/form/GalleryPreview.h"
#include "bench/common/FastestReporter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int Templates = 2000;
constexpr int Rounds = 7;
constexpr int CellSize = 150;   // the cells of the template level

struct TLevel {
    QTemporaryDir Root;
    QString Folder;   // readyforms/7/big/
    QString Options;
    std::unique_ptr<TGalleryModel> Model;
    QImage Placeholder;
};

// A preview as Save as template writes them for a card of 148 x 105 mm: about 250 x 180.
QByteArray PreviewBytes(int n)
{
    QImage image(252, 179, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(n * 7 % 360, 120, 230));
    QPainter p(&image);
    p.fillRect(QRect(20, 20, 120 + n % 90, 80), QColor::fromHsv(n * 13 % 360, 200, 160));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 75);
    return bytes;
}

TLevel &Level()
{
    static TLevel level = [] {
        TLevel l;
        const QString root = l.Root.path() + u'/';
        QDir().mkpath(root + QStringLiteral("Interf"));
        l.Options = root + QStringLiteral("Interf/FrameParam.ini");
        QFile options(l.Options);
        options.open(QIODevice::WriteOnly);
        options.write("[main_gallery]\nCards=7;general;cards.jpg;1;;\n[Cards]\nbig=Big\nsmall=Small\n");
        options.close();
        l.Folder = root + QStringLiteral("readyforms/7/big/");
        QDir().mkpath(l.Folder);
        // Names in mixed case, written out of order, so that the listing's sort has work.
        for (int i = 0; i < Templates; ++i) {
            const int n = (i * 7919) % Templates;
            const QString name = QStringLiteral("%1%2").arg(n % 2 ? QStringLiteral("Card") : QStringLiteral("card")).arg(n, 4, 10, QLatin1Char('0'));
            QFile jpg(l.Folder + name + QStringLiteral(".jpg"));
            jpg.open(QIODevice::WriteOnly);
            jpg.write(PreviewBytes(n));
            QFile shp(l.Folder + name + QStringLiteral(".shp"));
            shp.open(QIODevice::WriteOnly);
        }
        TDesignInfo record;
        record.PartitionId = QStringLiteral("7");
        record.PartitionCaption = QStringLiteral("Cards");
        record.CategoryFolder = QStringLiteral("big");
        l.Model = std::make_unique<TGalleryModel>(root, l.Options, record);
        // The level the clicks reach: the partition, then its category (start levels set apart).
        l.Model->Record() = record;
        l.Model->SetLevel(4);
        l.Model->Refresh();
        l.Placeholder = QImage(100, 100, QImage::Format_RGB888);
        l.Placeholder.fill(Qt::lightGray);
        return l;
    }();
    return level;
}

void ListingOurs(benchmark::State &state)
{
    TLevel &l = Level();
    for (auto _ : state) {
        l.Model->Refresh();
        benchmark::DoNotOptimize(l.Model->Items().constData());
    }
    if (l.Model->Items().size() != Templates)
        state.SkipWithError("the level does not list every template");
}

void ListingEntryList(benchmark::State &state)
{
    const QDir dir(Level().Folder);
    for (auto _ : state) {
        const QStringList names = dir.entryList({QStringLiteral("*.jpg")}, QDir::Files | QDir::Hidden | QDir::System,
                                                QDir::Name | QDir::IgnoreCase);
        benchmark::DoNotOptimize(names.constData());
    }
}

void PageOurs(benchmark::State &state)
{
    TLevel &l = Level();
    l.Model->Refresh();
    for (auto _ : state) {
        std::vector<QImage> cells;
        for (const TGalleryEntry &entry : l.Model->Entries(int(state.range(0))))
            cells.push_back(GalleryPreviewCell(entry.PicturePath, l.Placeholder, CellSize, Qt::white, true));
        if (cells.size() != 25 || cells.back().isNull())
            state.SkipWithError("the page is not full");
        benchmark::DoNotOptimize(cells.data());
    }
}

void PageImageReader(benchmark::State &state)
{
    TLevel &l = Level();
    l.Model->Refresh();
    QStringList paths;
    for (const TGalleryEntry &entry : l.Model->Entries(int(state.range(0))))
        paths.append(entry.PicturePath);
    for (auto _ : state) {
        std::vector<QImage> cells;
        for (const QString &path : paths) {
            QImageReader reader(path);
            QSize size = reader.size();
            if (size.width() > CellSize || size.height() > CellSize)
                size.scale(CellSize, CellSize, Qt::KeepAspectRatio);
            reader.setScaledSize(size);
            const QImage picture = reader.read();
            QImage cell(CellSize, CellSize, QImage::Format_RGB888);
            cell.fill(Qt::white);
            QPainter p(&cell);
            const QRect fitted(QPoint((CellSize - size.width()) / 2, (CellSize - size.height()) / 2), size);
            p.drawImage(fitted, picture);
            p.setPen(QColor(0, 0, 0xFF));
            p.drawRect(fitted.adjusted(0, 0, -1, -1));
            p.end();
            cells.push_back(cell);
        }
        benchmark::DoNotOptimize(cells.data());
    }
}

void RegisterRound()
{
    benchmark::RegisterBenchmark("Listing2000/ours", ListingOurs)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Listing2000/entryList", ListingEntryList)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Page25/ours", PageOurs)->Arg(40)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Page25/imagereader", PageImageReader)->Arg(40)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Level();
    for (int r = 0; r < Rounds; ++r)
        RegisterRound();
    TFastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.ReportLimit(reporter.PairedRatio("Listing2000/ours", "Listing2000/entryList"), 1.1,
                         "listing 2,000 templates: %.2f times QDir::entryList (limit 1.1)\n");
    reporter.ReportLimit(reporter.PairedRatio("Page25/ours/40", "Page25/imagereader/40"), 1.2,
                         "a page of 25 previews: %.2f times QImageReader and QPainter (limit 1.2)\n");
    benchmark::Shutdown();
    return reporter.ExitStatus();
}
