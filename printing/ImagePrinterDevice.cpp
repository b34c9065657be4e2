/*
 * Keeps print jobs in memory by painting them into images. BeginDoc opens the first page, NewPage
 * closes it and opens the next, and EndDoc or Abort closes the last one; the canvas exists only
 * while a page is open. StartPage takes its size from Metrics at that moment, so paper and
 * orientation must be set before the page they are meant for.
 */
#include "printing/ImagePrinterDevice.h"

#include "foundation/DesignUnits.h"
#include "platform/gdi/Dc.h"


TImagePrinterDevice::TSetup TImagePrinterDevice::A4(int dpi, const QMargins &unprintable)
{
    TSetup s;
    s.DpiX = s.DpiY = dpi;
    // At 600 dpi this gives 4961 x 7016 pixels, from 4960.6 and 7015.7.
    s.Physical = QSize(qRound(210 * dpi / MmPerInch), qRound(297 * dpi / MmPerInch));
    s.Unprintable = unprintable;
    s.Paper = pcA4;
    return s;
}

TImagePrinterDevice::TImagePrinterDevice(const TSetup &setup) : FSetup(setup) {}

TImagePrinterDevice::~TImagePrinterDevice() = default;

void TImagePrinterDevice::SetPaper(int code)
{
    const QPageSize size = PageSizeOfPaperCode(code);
    // An unknown code leaves both the sheet and its paper code as they were.
    if (!size.isValid())
        return;
    // Each axis at its own resolution, from the size in millimetres.
    const QSizeF mm = size.size(QPageSize::Millimeter);
    FSetup.Physical = QSize(qRound(mm.width() * FSetup.DpiX / MmPerInch), qRound(mm.height() * FSetup.DpiY / MmPerInch));
    FSetup.Paper = code;
}

TPrinterMetrics TImagePrinterDevice::Metrics() const
{
    QSize sheet = FSetup.Physical;
    QMargins m = FSetup.Unprintable;
    int dpiX = FSetup.DpiX, dpiY = FSetup.DpiY;
    if (FSetup.Landscape) {
        // The sheet turned a quarter to the left: its former left margin is at the bottom.
        sheet.transpose();
        // QMargins takes left, top, right, bottom: margins of 10, 20, 30, 40 become 20, 30, 40,
        // 10.
        m = QMargins(m.top(), m.right(), m.bottom(), m.left());
        std::swap(dpiX, dpiY);
    }
    TPrinterMetrics r;
    r.LogPixelsX = dpiX;
    r.LogPixelsY = dpiY;
    r.PhysicalWidth = sheet.width();
    r.PhysicalHeight = sheet.height();
    r.PhysicalOffsetX = m.left();
    r.PhysicalOffsetY = m.top();
    r.PageWidth = std::max(0, sheet.width() - m.left() - m.right());
    r.PageHeight = std::max(0, sheet.height() - m.top() - m.bottom());
    return r;
}

bool TImagePrinterDevice::ExecPrintDialog(QWidget *)
{
    ++FPrintDialogs;
    return true;
}

void TImagePrinterDevice::StartPage()
{
    const TPrinterMetrics m = Metrics();
    // At least one pixel each way, since an image without size could not be painted on.
    QImage page(std::max(1, m.PageWidth), std::max(1, m.PageHeight), QImage::Format_RGB32);
    page.setDotsPerMeterX(qRound(m.LogPixelsX / 0.0254));
    page.setDotsPerMeterY(qRound(m.LogPixelsY / 0.0254));
    page.fill(Qt::white);
    FPages.append(page);
    // The canvas points into the list, so it is made after the append, and EndPage must drop it
    // before the next append can move the images.
    FDc = std::make_unique<TDc>(&FPages.last());
}

void TImagePrinterDevice::EndPage()
{
    if (FDc)
        FDc->Flush();
    FDc.reset();
}

bool TImagePrinterDevice::BeginDoc(const QString &)
{
    FError.clear();
    if (FInJob || FailBegin) {
        FError = QStringLiteral("The printer cannot start the print job.");
        return false;
    }
    FInJob = true;
    StartPage();
    return true;
}

bool TImagePrinterDevice::NewPage()
{
    if (!FInJob || FailNewPage) {
        FError = QStringLiteral("The printer refused a new page.");
        return false;
    }
    EndPage();
    StartPage();
    return true;
}

bool TImagePrinterDevice::EndDoc()
{
    EndPage();
    const bool wasInJob = FInJob;
    // The job is over even when the end is reported as failed, so a new BeginDoc can follow
    // without Abort.
    FInJob = false;
    if (!wasInJob || FailEnd) {
        FError = QStringLiteral("The printer reported an error; the job was ended.");
        return false;
    }
    ++FJobsEnded;
    return true;
}

void TImagePrinterDevice::Abort()
{
    if (!FInJob)
        return;
    EndPage();
    FInJob = false;
    ++FJobsAborted;
}
