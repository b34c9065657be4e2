#pragma once
// The printer as the printer driver sees it: device settings (orientation and a paper code of
// the table below), the page metrics in printer pixels, the print dialog and one print job of
// pages drawn on a device context. Three kinds stand behind it: an installed printer and a PDF
// file (TQtPrinterDevice, over QPrinter) and a page image for exact geometry checks
// (TImagePrinterDevice).
#include <QPageSize>
#include <QString>

class QWidget;
class TDc;

// Paper codes of the printer's device settings that paper selection sets.
enum TPaperCode : int {
    pcNone = 0,
    pcLetter = 1,
    pcLedger = 4,
    pcLegal = 5,
    pcExecutive = 7,
    pcA3 = 8,
    pcA4 = 9,
    pcA5 = 11,
    pcB4 = 12,
    pcB5 = 13,
    pcEnvelopeDL = 27,
};

// The paper of a paper code, always given upright (short side across); invalid for a code
// outside the table.
QPageSize PageSizeOfPaperCode(int code);
// The code of the paper whose size in whole millimetres is exactly short x long; pcNone for
// any other pair.
int PaperCodeOfSize(int shortMm, int longMm);
// The code of a page size (either way round), pcNone when the table has none.
int PaperCodeOfPageSize(const QPageSize &size);

// The device capabilities the driver reads, in printer pixels: resolution, the whole sheet,
// where the printable area starts on it, and the printable area's size.
struct TPrinterMetrics {
    int LogPixelsX = 0, LogPixelsY = 0;
    int PhysicalWidth = 0, PhysicalHeight = 0;
    int PhysicalOffsetX = 0, PhysicalOffsetY = 0;
    int PageWidth = 0, PageHeight = 0;
};

class TPrinterDevice {
public:
    virtual ~TPrinterDevice() = default;

    virtual QString Name() const = 0;
    // False when there is no printer behind the device whose settings could be read or set.
    virtual bool HasDeviceMode() const = 0;

    virtual void SetLandscape(bool landscape) = 0;
    virtual bool Landscape() const = 0;
    // Sets a paper of the code table; a code outside it changes nothing.
    virtual void SetPaper(int code) = 0;
    // The paper now set, pcNone when it is not one of the table.
    virtual int Paper() const = 0;
    virtual TPrinterMetrics Metrics() const = 0;

    // The system's print dialog without page range, selection or print to file; true when the
    // user confirmed it. A device without a dialog confirms at once.
    virtual bool ExecPrintDialog(QWidget *parent) = 0;
    // The printer setup dialog (paper and orientation); true when confirmed.
    virtual bool ExecSetupDialog(QWidget *parent) = 0;

    // A print job: BeginDoc starts it with its first page, NewPage adds one, EndDoc ends it.
    // Each answers false when the printer failed; ErrorText then says why. Canvas is the page
    // being drawn, in printer pixels with its origin at the printable area's top-left corner.
    virtual bool BeginDoc(const QString &title) = 0;
    virtual TDc &Canvas() = 0;
    virtual bool NewPage() = 0;
    virtual bool EndDoc() = 0;
    // Ends a job that failed, without output where the device can hold it back.
    virtual void Abort() = 0;
    virtual bool Printing() const = 0;
    virtual QString ErrorText() const = 0;
};
