/*
 * Drives one QPrinter either as an installed printer or as a PDF file, with FPdf choosing between
 * the two. A job runs from BeginDoc through Canvas and NewPage to EndDoc; FDc holds the open
 * drawing context and FInJob says whether a job is running. For a printer both end in EndDoc,
 * while for a PDF the context outlives the job, so that the next BeginDoc can add a page to the
 * same file. PDF pages go to the temporary file FPartPath, which Finish renames over FTargetPath
 * and Abort deletes.
 */
#include "printing/QtPrinterDevice.h"

#include "platform/gdi/Dc.h"

#include <QAbstractPrintDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Forces the file's data to disk, so that the rename in Finish does not put a name in place whose
// contents a crash could still lose.
bool SyncFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

TQtPrinterDevice::TQtPrinterDevice(bool pdf) : FPrinter(QPrinter::HighResolution), FPdf(pdf) {}

TQtPrinterDevice::~TQtPrinterDevice()
{
    // A PDF between two jobs has FInJob false but a context still open, so both are tested.
    // Dropping such a device without Finish discards its pages.
    if (FInJob || FDc)
        Abort();
    // Still set when BeginDoc made the temporary file but could not start painting: there is
    // neither job nor context then, so Abort was not called.
    if (!FPartPath.isEmpty())
        QFile::remove(FPartPath);
}

bool TQtPrinterDevice::PrinterInstalled()
{
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

std::unique_ptr<TQtPrinterDevice> TQtPrinterDevice::InstalledPrinter(const QString &name)
{
    std::unique_ptr<TQtPrinterDevice> device(new TQtPrinterDevice(false));
    // An unknown name gives a null info. The fallback below serves an empty name only, so QPrinter
    // then keeps the printer it was constructed with.
    QPrinterInfo info = name.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
    // Without a default printer the first installed one serves until the user picks another.
    if (info.isNull() && name.isEmpty() && !QPrinterInfo::availablePrinters().isEmpty())
        info = QPrinterInfo::availablePrinters().constFirst();
    if (!info.isNull())
        device->FPrinter.setPrinterName(info.printerName());
    device->UsePrintableMargins();
    return device;
}

std::unique_ptr<TQtPrinterDevice> TQtPrinterDevice::PdfFile(const QString &path, int dpi)
{
    std::unique_ptr<TQtPrinterDevice> device(new TQtPrinterDevice(true));
    device->FTargetPath = path;
    QPrinter &p = device->FPrinter;
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setResolution(dpi);
    p.setFullPage(true);
    p.setPageSize(QPageSize(QPageSize::A4));
    p.setPageOrientation(QPageLayout::Portrait);
    p.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    return device;
}

// The printable area is the printer's own: the smallest margins its driver allows for the
// paper set.
void TQtPrinterDevice::UsePrintableMargins()
{
    if (FPdf)
        return;
    FPrinter.setFullPage(false);
    // The smallest margins depend on the printer and its paper, so this runs again after SetPaper
    // and after each confirmed dialog.
    const QPageLayout layout = FPrinter.pageLayout();
    FPrinter.setPageMargins(layout.minimumMargins(), layout.units());
}

QString TQtPrinterDevice::Name() const
{
    return FPdf ? FTargetPath : FPrinter.printerName();
}

bool TQtPrinterDevice::HasDeviceMode() const
{
    return FPdf || (FPrinter.isValid() && !FPrinter.printerName().isEmpty());
}

void TQtPrinterDevice::SetLandscape(bool landscape)
{
    FPrinter.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

bool TQtPrinterDevice::Landscape() const
{
    return FPrinter.pageLayout().orientation() == QPageLayout::Landscape;
}

void TQtPrinterDevice::SetPaper(int code)
{
    const QPageSize size = PageSizeOfPaperCode(code);
    if (!size.isValid())
        return;
    FPrinter.setPageSize(size);
    if (FPdf)
        FPrinter.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    else
        UsePrintableMargins();
}

int TQtPrinterDevice::Paper() const
{
    return PaperCodeOfPageSize(FPrinter.pageLayout().pageSize());
}

TPrinterMetrics TQtPrinterDevice::Metrics() const
{
    const int dpi = FPrinter.resolution();
    const QPageLayout layout = FPrinter.pageLayout();
    const QRect full = layout.fullRectPixels(dpi);
    // In full page mode the printable area is the whole sheet and the offsets come out as 0. With
    // margins of a quarter inch all round at 600 dpi, both offsets are 150 and PageWidth is
    // PhysicalWidth less 300.
    const QRect paint = FPrinter.fullPage() ? full : layout.paintRectPixels(dpi);
    TPrinterMetrics m;
    m.LogPixelsX = m.LogPixelsY = dpi;
    m.PhysicalWidth = full.width();
    m.PhysicalHeight = full.height();
    m.PhysicalOffsetX = paint.left() - full.left();
    m.PhysicalOffsetY = paint.top() - full.top();
    m.PageWidth = paint.width();
    m.PageHeight = paint.height();
    return m;
}

bool TQtPrinterDevice::ExecPrintDialog(QWidget *parent)
{
    if (FPdf)
        return true;
    QPrintDialog dialog(&FPrinter, parent);
    // setOptions replaces the whole set, leaving page size as the one option on; the lines below
    // name those that must stay off.
    dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    const bool ok = dialog.exec() == QDialog::Accepted;
    if (ok)
        UsePrintableMargins();
    return ok;
}

bool TQtPrinterDevice::ExecSetupDialog(QWidget *parent)
{
    if (FPdf)
        return true;
    QPageSetupDialog dialog(&FPrinter, parent);
    const bool ok = dialog.exec() == QDialog::Accepted;
    if (ok)
        UsePrintableMargins();
    return ok;
}

bool TQtPrinterDevice::Fail(const QString &text)
{
    // The text stays until the next BeginDoc clears it or another failure replaces it, so it can
    // still be read after Abort.
    FError = text;
    return false;
}

bool TQtPrinterDevice::BeginDoc(const QString &title)
{
    FError.clear();
    if (FInJob)
        return Fail(QStringLiteral("A print job is running already."));
    // Must come before the temporary file is made, or this job would be parted from the pages
    // already drawn. The title is not used here: the document keeps the first job's name.
    if (FPdf && FDc) {
        // The next job of the same file: its page follows the pages printed so far.
        if (!FPrinter.newPage())
            return Fail(QStringLiteral("The PDF file could not take another page."));
        FInJob = true;
        ++FPages;
        return true;
    }
    if (FPdf) {
        // Made in the target's own folder, so that the later rename stays within one file system.
        // For plan.pdf the name is like plan.pdf.Ab3xYz.part.
        QTemporaryFile part(QFileInfo(FTargetPath).absoluteDir().filePath(QFileInfo(FTargetPath).fileName() +
                                                                          QStringLiteral(".XXXXXX.part")));
        // The object goes out of scope before printing starts and would otherwise delete the file
        // whose name QPrinter is given.
        part.setAutoRemove(false);
        if (!part.open())
            return Fail(QStringLiteral("Cannot write the file %1: %2").arg(FTargetPath, part.errorString()));
        FPartPath = part.fileName();
        part.close();
        FPrinter.setOutputFileName(FPartPath);
    }
    FPrinter.setDocName(title);
    FDc = std::make_unique<TDc>(static_cast<QPaintDevice *>(&FPrinter));
    if (!FDc->BeginPaint() || FPrinter.printerState() == QPrinter::Error) {
        FDc.reset();
        return Fail(FPdf ? QStringLiteral("Cannot write the file %1.").arg(FTargetPath)
                         : QStringLiteral("The printer %1 cannot start the print job.").arg(FPrinter.printerName()));
    }
    FInJob = true;
    FPages = 1;
    return true;
}

TDc &TQtPrinterDevice::Canvas()
{
    // Needs a successful BeginDoc before it. The reference ends with EndDoc for a printer, and
    // with Finish or Abort for a PDF.
    return *FDc;
}

bool TQtPrinterDevice::NewPage()
{
    if (!FInJob || !FPrinter.newPage())
        return Fail(QStringLiteral("The printer refused a new page."));
    ++FPages;
    return true;
}

bool TQtPrinterDevice::EndDoc()
{
    if (!FInJob)
        return Fail(QStringLiteral("No print job is running."));
    // Cleared before the printer's state is looked at, so a job that ends in an error is over as
    // well.
    FInJob = false;
    if (FPdf)
        return FPrinter.printerState() != QPrinter::Error ||
               Fail(QStringLiteral("Cannot write the file %1.").arg(FTargetPath));
    // The state is read once the context is flushed and gone, so an error from the last drawing
    // counts too.
    FDc->Flush();
    FDc.reset();
    if (FPrinter.printerState() == QPrinter::Error)
        return Fail(QStringLiteral("The printer %1 reported an error; the job was ended.").arg(FPrinter.printerName()));
    return true;
}

void TQtPrinterDevice::Abort()
{
    // A PDF between jobs also has a context, so aborting drops the pages of its earlier jobs as
    // well.
    if (FDc) {
        FPrinter.abort();
        FDc->Flush();
        FDc.reset();
    }
    FInJob = false;
    if (!FPartPath.isEmpty()) {
        QFile::remove(FPartPath);
        FPartPath.clear();
    }
}

// The pages were written to a private temporary file; the file put in place gets the mode of
// the file it replaces, or that of a new file of the user's (what the umask leaves of 0666).
bool TQtPrinterDevice::TakeTargetsMode() const
{
    struct stat target {};
    mode_t mode = 0;
    if (::stat(QFile::encodeName(FTargetPath).constData(), &target) == 0) {
        mode = target.st_mode & 07777;
    } else {
        // The umask can be read only by setting it, hence the second call to put it back. A mask
        // of 022 gives 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    return ::chmod(QFile::encodeName(FPartPath).constData(), mode) == 0;
}

bool TQtPrinterDevice::Finish()
{
    if (!FPdf)
        return true;
    if (FInJob)
        EndDoc();
    // FDc is null when no job ever started, after Abort, and on a second call of Finish.
    if (!FDc)
        return Fail(QStringLiteral("Nothing was printed to %1.").arg(FTargetPath));
    FDc->Flush();
    FDc.reset();
    // The order matters: the context is closed first so that the file is complete, then the data
    // is synced, and the mode is set before the rename so that the target never shows the
    // temporary file's own mode.
    const bool written = FPrinter.printerState() != QPrinter::Error && SyncFile(FPartPath) && TakeTargetsMode();
    if (!written || std::rename(QFile::encodeName(FPartPath).constData(), QFile::encodeName(FTargetPath).constData()) != 0) {
        // Only a failed rename leaves a meaningful errno here; it is read before removing the file
        // can change it.
        const QString reason = written ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("write error");
        QFile::remove(FPartPath);
        FPartPath.clear();
        return Fail(QStringLiteral("Cannot write the file %1: %2").arg(FTargetPath, reason));
    }
    FPartPath.clear();
    return true;
}
