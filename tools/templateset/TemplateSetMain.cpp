// tessaro-templateset DATA_FOLDER PROGRAM_FOLDER: writes the shipped template set (readyforms/,
// the pictures and paper templates of CategoryDB/) into the program folder.
#include "tools/templateset/TemplateSet.h"

#include <QGuiApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    // The same fonts on every run, whatever the caller's display: the same bytes.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QPA_FONTDIR", "/usr/share/fonts/truetype");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: tessaro-templateset DATA_FOLDER PROGRAM_FOLDER\n");
        return 2;
    }
    QString error;
    if (!MakeTemplateSet(args[0], args[1], error)) {
        std::fprintf(stderr, "tessaro-templateset: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
