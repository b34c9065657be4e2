// Printing commands of tessaro-devtool:
//   print-pdf DESIGN OUT.pdf [DPI]   the design through the printer driver into a PDF file
// The PDF printer has DPI printer pixels per inch (300 unless given) and no unprintable margin;
// no dialog is shown: the paper is the one the driver takes from the design's size, an item
// larger than the paper is shrunk, and a two-sided design gives a second page with the second
// side, printed with a horizontal correction of 0.
#include "document/form/QvCustomBitmapForm.h"
#include "document/form/WorkForm.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/DialogService.h"
#include "printing/PrintPrinter.h"
#include "printing/QtPrinterDevice.h"
#include "printing/SheetPrintSource.h"
#include "tools/devtool/DevCommand.h"

#include <QFileInfo>

#include <cstdio>

namespace {

constexpr int DefaultDpi = 300;
constexpr int MinDpi = 10;
constexpr int MaxDpi = 2400;

int Fail(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    return 1;
}

// The answers of a print without dialogs.
class TUnattendedChoices : public TPrintChoices {
public:
    bool PrintDialog(TPrinterDevice &) override { return true; }
    bool OversizeCheckOn() override { return true; }
    int OversizeChoice() override { return 1; }
    int SecondSide(int &shift) override
    {
        shift = 0;
        return IDOK;
    }
};

int PrintPdf(const QStringList &args)
{
    if (args.size() < 2 || args.size() > 3)
        return Fail(QStringLiteral("usage: tessaro-devtool print-pdf DESIGN OUT.pdf [DPI]"));
    int dpi = DefaultDpi;
    if (args.size() > 2) {
        bool ok = false;
        dpi = args[2].toInt(&ok);
        if (!ok || dpi < MinDpi || dpi > MaxDpi)
            return Fail(QStringLiteral("DPI must be a whole number from %1 to %2: ").arg(MinDpi).arg(MaxDpi) + args[2]);
    }
    const QString &path = args[0];
    if (!QFileInfo(path).isFile())
        return Fail(path + QStringLiteral(": no such file"));

    // Messages of the reader and the driver become the reason on standard error.
    TScriptedDialogService dialogs;
    QStringList messages;
    dialogs.SetUnexpectedHandler([&](const QString &text) { messages.append(text); });
    TDialogServiceScope scope(dialogs);

    TWorkForm doc;   // the open document's class: it renders every placement as it reads it
    TQvCustomBitmapForm sheet;
    sheet.View = TRenderContext::PlacingView();
    if (!doc.LoadDocument(&sheet, path, lmOpen))
        return Fail(path + (dialogs.Questions().empty()
                                ? QStringLiteral(": not a design file (unreadable, wrong signature or version)")
                                : QStringLiteral(": the design file is damaged")));
    doc.SetZoom(1.0);

    std::unique_ptr<TQtPrinterDevice> pdf = TQtPrinterDevice::PdfFile(args[1], dpi);
    TUnattendedChoices choices;
    TPrintPrinter printer(pdf.get(), &choices);
    TSheetPrintSource source(doc, sheet, path);
    printer.SetSource(&source);
    bool split = false;
    const int passes = printer.PrintPasses(false, split);
    if (passes == 0) {
        const QString reason = !printer.LastError().isEmpty() ? printer.LastError()
                               : !pdf->ErrorText().isEmpty() ? pdf->ErrorText()
                                                             : QStringLiteral("nothing was printed");
        return Fail(args[1] + QStringLiteral(": ") + reason);
    }
    if (!pdf->Finish())
        return Fail(pdf->ErrorText());
    return 0;
}

const TDevCommandRegistration printPdf(QStringLiteral("print-pdf"), QStringLiteral("DESIGN OUT.pdf [DPI]"), PrintPdf);

}   // namespace
