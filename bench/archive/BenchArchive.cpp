// Packing and unpacking a design archive of a design with 20 pictures of 2 MB (ten 24-bit
// bitmaps of photograph-like content, ten JPEGs), against zlib on the same bytes in the same run:
// compress2 at level 9 for packing, uncompress for unpacking. Packing and unpacking include
// reading and writing the files; the zlib peers work in memory.
// Goals: packing no slower than compress2 at level 9 with streams at most 1 % larger; unpacking
// within 1.2 times uncompress.
#include "document/archive/DesignArchive.h"
#include "platform/imaging/ImageCodecs.h"
#include "platform/rt/WorkFolder.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <vector>

namespace {

// Indices run from 0 to 19 and their parity picks the format, which gives ten bitmaps and ten
// JPEGs.
constexpr int PictureCount = 20;
constexpr int PictureBytes = 2 * 1000 * 1000;

// A photograph-like picture: smooth shading with fine grain.
LBitmap PhotoLike(int width, int height, quint32 seed)
{
    LBitmap bitmap;
    LCreateBitmap(bitmap, width, height, 24, false);
    // Seeding with the picture's index gives the same grain on every run, so results stay
    // comparable between runs.
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        uchar *row = bitmap.Row(y);
        for (int x = 0; x < width; ++x) {
            // The sine and cosine terms each add at most 0.25 either way, which keeps shade within
            // 0 to 1.
            const double shade = 0.5 + 0.25 * std::sin(x / 37.0 + seed) + 0.25 * std::cos(y / 53.0);
            // Each channel has its own scale (150, 190, 230) plus grain of -4 to 4. A shade of 0
            // with grain -4 would fall below zero, hence the clamp before the cast to uchar.
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = uchar(std::clamp(shade * (150 + 40 * c) + int(random.bounded(9)) - 4, 0.0, 255.0));
        }
    }
    return bitmap;
}

// Even indices give a bitmap, odd ones a JPEG; the fixture picks the file extension by the same
// parity, so the two must change together.
QByteArray PictureFile(int index)
{
    QByteArray bytes;
    if (index % 2 == 0) {
        // 816 x 816 x 3 bytes: a 2 MB bitmap file.
        LSaveBitmapMemory(bytes, PhotoLike(816, 816, quint32(index)), LFormatBmp, 24, 0);
    } else {
        // A JPEG of about 2 MB: a large photograph at high quality.
        LSaveJpegMemory(bytes, PhotoLike(2400, 1800, quint32(index)), 97);
    }
    return bytes;
}

struct TDesignFixture {
    QTemporaryDir Folder;
    QStringList Files;
    // Runs parallel to Files: entry i holds the bytes written to Files[i], so the zlib peers work
    // on the same data as the archive code.
    std::vector<QByteArray> Contents;
    QString Archive;

    TDesignFixture()
    {
        SetWorkFolderBase(Folder.path() + "/private");
        Archive = Folder.path() + "/out/card.sha";
        Files << Folder.path() + "/card.shp";
        Contents.push_back(QByteArray(20000, 'd'));
        for (int i = 0; i < PictureCount; ++i) {
            Files << Folder.path() + QStringLiteral("/card_%1.%2").arg(i).arg(i % 2 ? "jpg" : "bmp");
            Contents.push_back(PictureFile(i));
        }
        // Each QFile closes at the end of its pass, so the contents are flushed before the archive
        // is made from them.
        for (int i = 0; i < Files.size(); ++i) {
            QFile f(Files[i]);
            f.open(QIODevice::WriteOnly);
            f.write(Contents[size_t(i)]);
        }
        // Made here so that the unpacking cases have an archive even when a filter leaves out the
        // packing case.
        WriteDesignArchive(Files, Archive);
    }
    // The unpacked size of the whole design; every case reports its throughput against it, so the
    // rates compare directly.
    qint64 Bytes() const
    {
        qint64 n = 0;
        for (const QByteArray &c : Contents)
            n += c.size();
        return n;
    }
};

// Built on the first call and then shared; the cases call it before their loops, which keeps the
// setup out of the timing.
TDesignFixture &Fixture()
{
    static TDesignFixture fixture;
    return fixture;
}

void BM_PackArchive(benchmark::State &state)
{
    TDesignFixture &f = Fixture();
    for (auto _ : state)
        WriteDesignArchive(f.Files, f.Archive);
    // Summed after the timed loop, to set beside the counter of the same name in the compress2
    // case.
    qint64 streams = 0;
    for (const QString &file : f.Files)
        streams += CompressFile(file)->size();
    state.counters["stream_bytes"] = double(streams);
    state.SetBytesProcessed(state.iterations() * f.Bytes());
}

void BM_Compress2Level9(benchmark::State &state)
{
    TDesignFixture &f = Fixture();
    qint64 streams = 0;
    for (auto _ : state) {
        // Reset on each pass, so the counter holds the size of one pass and not the sum over the
        // iterations.
        streams = 0;
        for (const QByteArray &c : f.Contents) {
            // Goes in as the buffer's capacity, the worst case for this input, and comes back as
            // the real stream length.
            uLongf length = compressBound(uLong(c.size()));
            std::vector<Bytef> out(length);
            compress2(out.data(), &length, reinterpret_cast<const Bytef *>(c.constData()), uLong(c.size()), 9);
            streams += qint64(length);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.counters["stream_bytes"] = double(streams);
    state.SetBytesProcessed(state.iterations() * f.Bytes());
}

void BM_UnpackArchive(benchmark::State &state)
{
    TDesignFixture &f = Fixture();
    // One folder serves all iterations, so later ones unpack over what the first left there;
    // BM_UnpackArchiveFresh times the other case.
    const QString target = f.Folder.path() + "/unpacked";
    for (auto _ : state) {
        QString design, document;
        if (!UnpackDesignArchive(f.Archive, target, design, document))
            state.SkipWithError("unpacking failed");
    }
    QDir(target).removeRecursively();
    state.SetBytesProcessed(state.iterations() * f.Bytes());
}

void BM_Uncompress(benchmark::State &state)
{
    TDesignFixture &f = Fixture();
    // The streams are compressed before the loop, so only the unpacking is timed.
    std::vector<QByteArray> streams;
    for (const QByteArray &c : f.Contents) {
        uLongf length = compressBound(uLong(c.size()));
        QByteArray out(qsizetype(length), Qt::Uninitialized);
        compress2(reinterpret_cast<Bytef *>(out.data()), &length, reinterpret_cast<const Bytef *>(c.constData()),
                  uLong(c.size()), 9);
        out.truncate(qsizetype(length));
        streams.push_back(out);
    }
    for (auto _ : state) {
        for (size_t i = 0; i < streams.size(); ++i) {
            std::vector<Bytef> out(size_t(f.Contents[i].size()));
            // Set anew for each stream, since uncompress overwrites it with the length it
            // produced.
            uLongf length = uLongf(out.size());
            uncompress(out.data(), &length, reinterpret_cast<const Bytef *>(streams[i].constData()), uLong(streams[i].size()));
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * f.Bytes());
}

// Unpacking into a fresh folder each time, as the design preview and a first download do.
void BM_UnpackArchiveFresh(benchmark::State &state)
{
    TDesignFixture &f = Fixture();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = f.Folder.path() + QStringLiteral("/fresh%1").arg(round++);
        state.ResumeTiming();
        QString design, document;
        if (!UnpackDesignArchive(f.Archive, target, design, document))
            state.SkipWithError("unpacking failed");
        // Removing the folder is left out of the timing, and it lets round start again from 0 when
        // the library calls this function again.
        state.PauseTiming();
        QDir(target).removeRecursively();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * f.Bytes());
}

}  // namespace

// Real time is what counts here, so waiting for the disk is included in the result.
BENCHMARK(BM_PackArchive)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Compress2Level9)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_UnpackArchive)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_UnpackArchiveFresh)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Uncompress)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK_MAIN();
