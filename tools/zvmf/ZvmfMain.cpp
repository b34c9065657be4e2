// tessaro-zvmf IN OUT.zvmf: writes the scrambled clip-art form of a metafile. The input must load
// as a metafile, so that no broken clip art is shipped.
#include "foundation/pictures/QvMetafile.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: tessaro-zvmf IN.emf|IN.wmf OUT.zvmf\n");
        return 2;
    }
    QFile in(args[0]);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "tessaro-zvmf: %s: %s\n", qPrintable(args[0]), qPrintable(in.errorString()));
        return 1;
    }
    QByteArray bytes = in.readAll();
    TEnhMetafile check;
    QString error;
    if (!check.LoadFromBytes(bytes, &error)) {
        std::fprintf(stderr, "tessaro-zvmf: %s: %s\n", qPrintable(args[0]), qPrintable(error));
        return 1;
    }
    ScrambleMetafileBytes(bytes);
    QSaveFile out(args[1]);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        std::fprintf(stderr, "tessaro-zvmf: %s: %s\n", qPrintable(args[1]), qPrintable(out.errorString()));
        return 1;
    }
    return 0;
}
