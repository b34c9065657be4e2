/*
 * Runs the print and print-setup commands on a TPrintPrinter that the caller owns. Without an
 * installed printer the print command swaps in a PDF device for the length of the passes and puts
 * the former device back, so both routes share the same PrintPasses call. The setup command
 * changes state that outlasts it: the metrics read and the AutoPaper switch.
 */
#include "printing/PrintCommand.h"

#include "document/form/QvCustomForm.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/Paths.h"
#include "printing/PrintPrinter.h"
#include "printing/QtPrinterDevice.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Runs the passes on a PDF file chosen by the user; the printer's own device comes back after.
int PrintToPdfFile(TPrintPrinter &printer, bool cutOutlines, bool &split)
{
    TFileDialogRequest request;
    request.Filter = QStringLiteral("PDF files (*.pdf)|*.pdf");
    request.DefaultExt = QStringLiteral("pdf");
    // Beside the design, or for a design not saved yet among the user's documents; never in
    // whatever folder the program was started from.
    const QString design = TessaroGlobals().DesignInfo.DesignPath;
    if (!design.isEmpty()) {
        request.Folder = IncludeTrailingSlash(QFileInfo(design).absolutePath());
        request.FileName = QFileInfo(design).completeBaseName() + QStringLiteral(".pdf");
    } else {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        request.Folder = IncludeTrailingSlash(QFileInfo(documents).isDir() ? documents : QDir::homePath());
    }
    const QString path = DialogService().SaveFileName(request);
    if (path.isEmpty())
        return 0;
    std::unique_ptr<TQtPrinterDevice> pdf = TQtPrinterDevice::PdfFile(path, FallbackPdfDpi);
    // The PDF device dies with this function, so the printer must get its former device back on
    // both ways out, after an exception too.
    TPrinterDevice *kept = printer.Device();
    printer.SetDevice(pdf.get());
    int passes = 0;
    try {
        passes = printer.PrintPasses(cutOutlines, split);
    } catch (...) {
        printer.SetDevice(kept);
        throw;
    }
    printer.SetDevice(kept);
    // The file is finished only when a pass printed; if finishing fails, the result is 0 passes
    // although pages were drawn.
    if (passes > 0 && !pdf->Finish()) {
        MessageBox(MessageText(TPrintPrinter::PrintFailedMessage) + QLatin1Char(' ') + pdf->ErrorText(), QString(),
                   MB_OK, MB_ICONERROR);
        return 0;
    }
    return passes;
}

} // namespace

int RunPrintCommand(TPrintPrinter &printer, bool printerInstalled, bool cutOutlines, const TSplitPrintHandler &splitItem)
{
    bool split = false;
    int passes = 0;
    if (printerInstalled) {
        passes = printer.PrintPasses(cutOutlines, split);
    } else {
        ShowMessage(MessageText(TPrintPrinter::NoPrinterMessage));
        passes = PrintToPdfFile(printer, cutOutlines, split);
    }
    // A split ends the first pass before anything is printed, hence the test for 0 passes;
    // PrintPages has by then made the oversize item the current frame.
    if (passes == 0 && split && printer.Source() && splitItem)
        splitItem(printer.Source()->Document().CurrentFrame);
    return passes;
}

bool RunPrintSetupCommand(TPrintPrinter &printer, bool printerInstalled, QWidget *parent)
{
    if (!printerInstalled) {
        ShowMessage(MessageText(TPrintPrinter::NoPrinterMessage));
        return false;
    }
    if (!printer.Device() || !printer.Device()->ExecSetupDialog(parent))
        return false;
    printer.ReadPrinterMetrics();
    // With AutoPaper on, the next Print would call SelectPaper and replace the paper just chosen.
    printer.AutoPaper = false;
    return true;
}
