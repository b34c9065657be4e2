// Playing a metafile of 100,000 drawing records (polygons, Beziers, text, fills) into a
// 2000 x 2000 raster, against drawing the same primitives directly with QPainter, and with Cairo
// for the record.
#include "platform/gdi/Dc.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/MetafileRecorder.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <benchmark/benchmark.h>
#include <random>

#ifdef TESSARO_BENCH_CAIRO
#include <cairo.h>
#endif

namespace {

constexpr int kSide = 2000;
constexpr int kPrimitives = 100'000;
const QString kText = QStringLiteral("Tessaro 123");

struct TPrimitive {
    int Kind; // 0 polygon, 1 Bezier, 2 text, 3 filled rectangle
    QPolygon Points;
    TColorRef Color;
};

const std::vector<TPrimitive> &Page()
{
    static const std::vector<TPrimitive> page = [] {
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> pos(0, kSide - 120), off(0, 100), colour(0, 255);
        std::vector<TPrimitive> p;
        p.reserve(kPrimitives);
        TColorRef c = 0;
        for (int i = 0; i < kPrimitives; ++i) {
            if (i % 16 == 0)
                c = MakeColorRef(colour(rng), colour(rng), colour(rng));
            TPrimitive prim{i % 4, {}, c};
            const QPoint o(pos(rng), pos(rng));
            const int n = prim.Kind == 0 ? 6 : prim.Kind == 1 ? 4 : 2;
            for (int k = 0; k < n; ++k)
                prim.Points.append(o + QPoint(off(rng), off(rng)));
            if (prim.Kind == 3)
                prim.Points[1] = prim.Points[0] + QPoint(off(rng) / 4 + 1, off(rng) / 4 + 1);
            p.push_back(std::move(prim));
        }
        return p;
    }();
    return page;
}

TFont PageFont()
{
    TFont f;
    f.FaceName = QStringLiteral("Arial");
    f.Height = -14;
    return f;
}

const TEnhMetafile &PageMetafile()
{
    static const TEnhMetafile metafile = [] {
        TEmfWriter writer(kSide, kSide);
        TDc &dc = writer.Dc();
        dc.SelectPen(TPen(psSolid, 1, 0));
        dc.SelectFont(PageFont());
        dc.SetBkMode(bmTransparent);
        for (const TPrimitive &p : Page()) {
            switch (p.Kind) {
            case 0:
                dc.SelectBrush(TBrush(p.Color));
                dc.Polygon(p.Points);
                break;
            case 1: dc.PolyBezier(p.Points); break;
            case 2:
                dc.SetTextColor(p.Color);
                dc.TextOut(p.Points[0].x(), p.Points[0].y(), kText);
                break;
            case 3:
                dc.FillRect(QRect(p.Points[0], p.Points[1]), TBrush(p.Color));
                break;
            }
        }
        return writer.Finish();
    }();
    return metafile;
}

QImage WhitePage()
{
    QImage img(kSide, kSide, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

void BM_PlayMetafile(benchmark::State &state)
{
    const TEnhMetafile &m = PageMetafile();
    std::size_t drawing = 0;
    for (const TEmfRecord &r : m.Records())
        drawing += r.Type() == emrPolygon16 || r.Type() == emrPolyBezier16 || r.Type() == emrExtTextOutW ||
                   r.Type() == emrRectangle;
    state.counters["drawing_records"] = double(drawing);
    state.counters["records"] = double(m.Records().size());
    QImage img = WhitePage();
    for (auto _ : state) {
        img.fill(Qt::white);
        TDc dc(&img);
        m.Play(dc, QRect(0, 0, kSide, kSide));
        dc.Flush();
        benchmark::DoNotOptimize(img.constBits());
    }
}

void BM_QPainterDirect(benchmark::State &state)
{
    QImage img = WhitePage();
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(14);
    for (auto _ : state) {
        img.fill(Qt::white);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setFont(font);
        const qreal ascent = QFontMetricsF(font).ascent();
        QPen pen(Qt::black, 0);
        for (const TPrimitive &prim : Page()) {
            switch (prim.Kind) {
            case 0:
                p.setPen(pen);
                p.setBrush(ColorRefToQColor(prim.Color));
                p.drawPolygon(prim.Points, Qt::OddEvenFill);
                break;
            case 1: {
                QPainterPath path(prim.Points[0]);
                path.cubicTo(prim.Points[1], prim.Points[2], prim.Points[3]);
                p.setPen(pen);
                p.setBrush(Qt::NoBrush);
                p.drawPath(path);
                break;
            }
            case 2:
                p.setPen(ColorRefToQColor(prim.Color));
                p.drawText(QPointF(prim.Points[0].x(), prim.Points[0].y() + ascent), kText);
                break;
            case 3: p.fillRect(QRect(prim.Points[0], prim.Points[1] - QPoint(1, 1)), ColorRefToQColor(prim.Color)); break;
            }
        }
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
}

#ifdef TESSARO_BENCH_CAIRO
void BM_Cairo(benchmark::State &state)
{
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSide, kSide);
    for (auto _ : state) {
        cairo_t *cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_line_width(cr, 1);
        cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 14);
        cairo_font_extents_t fe;
        cairo_font_extents(cr, &fe);
        const QByteArray text = kText.toUtf8();
        for (const TPrimitive &prim : Page()) {
            const double r = ColorRefRed(prim.Color) / 255.0, g = ColorRefGreen(prim.Color) / 255.0,
                         b = ColorRefBlue(prim.Color) / 255.0;
            switch (prim.Kind) {
            case 0:
                cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
                cairo_move_to(cr, prim.Points[0].x() + 0.5, prim.Points[0].y() + 0.5);
                for (int k = 1; k < prim.Points.size(); ++k)
                    cairo_line_to(cr, prim.Points[k].x() + 0.5, prim.Points[k].y() + 0.5);
                cairo_close_path(cr);
                cairo_set_source_rgb(cr, r, g, b);
                cairo_fill_preserve(cr);
                cairo_set_source_rgb(cr, 0, 0, 0);
                cairo_stroke(cr);
                break;
            case 1:
                cairo_move_to(cr, prim.Points[0].x() + 0.5, prim.Points[0].y() + 0.5);
                cairo_curve_to(cr, prim.Points[1].x() + 0.5, prim.Points[1].y() + 0.5, prim.Points[2].x() + 0.5,
                               prim.Points[2].y() + 0.5, prim.Points[3].x() + 0.5, prim.Points[3].y() + 0.5);
                cairo_set_source_rgb(cr, 0, 0, 0);
                cairo_stroke(cr);
                break;
            case 2:
                cairo_set_source_rgb(cr, r, g, b);
                cairo_move_to(cr, prim.Points[0].x(), prim.Points[0].y() + fe.ascent);
                cairo_show_text(cr, text.constData());
                break;
            case 3:
                cairo_set_source_rgb(cr, r, g, b);
                cairo_rectangle(cr, prim.Points[0].x(), prim.Points[0].y(), prim.Points[1].x() - prim.Points[0].x(),
                                prim.Points[1].y() - prim.Points[0].y());
                cairo_fill(cr);
                break;
            }
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_Cairo)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(BM_PlayMetafile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QPainterDirect)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
