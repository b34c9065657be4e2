#pragma once
// The printer driver's device over QPrinter: an installed printer (CUPS), with its paper sizes
// and its own printable area, or a PDF file at a chosen resolution without unprintable margin.
//
// A PDF file keeps its pages together across print jobs: each job after the first adds its
// page to the same file (the second side of a two-sided design follows the first), and Finish
// puts the file in place. The pages are written to a temporary file beside it, so a failed or
// unfinished job never replaces a good file.
#include "printing/PrinterDevice.h"

#include <QPrinter>

#include <memory>

class TQtPrinterDevice : public TPrinterDevice {
public:
    // The named installed printer, or for an empty name the default one (the first one when
    // none is the default).
    static std::unique_ptr<TQtPrinterDevice> InstalledPrinter(const QString &name = {});
    // A PDF file: A4 upright until a paper is set, printer pixels at dpi, offsets 0.
    static std::unique_ptr<TQtPrinterDevice> PdfFile(const QString &path, int dpi);
    // Whether any printer is installed.
    static bool PrinterInstalled();

    ~TQtPrinterDevice() override;

    QPrinter &Printer() { return FPrinter; }
    bool IsPdf() const { return FPdf; }

    QString Name() const override;
    bool HasDeviceMode() const override;
    void SetLandscape(bool landscape) override;
    bool Landscape() const override;
    void SetPaper(int code) override;
    int Paper() const override;
    TPrinterMetrics Metrics() const override;
    bool ExecPrintDialog(QWidget *parent) override;
    bool ExecSetupDialog(QWidget *parent) override;
    bool BeginDoc(const QString &title) override;
    TDc &Canvas() override;
    bool NewPage() override;
    bool EndDoc() override;
    void Abort() override;
    bool Printing() const override { return FInJob; }
    QString ErrorText() const override { return FError; }

    // PDF: ends the file and puts it in place; false (the old file kept) when no page was
    // printed or writing failed. An installed printer has nothing to finish.
    bool Finish();

private:
    explicit TQtPrinterDevice(bool pdf);
    void UsePrintableMargins();
    bool Fail(const QString &text);
    bool TakeTargetsMode() const;

    QPrinter FPrinter;
    bool FPdf = false;
    QString FTargetPath;
    QString FPartPath;
    std::unique_ptr<TDc> FDc;
    bool FInJob = false;
    int FPages = 0;
    QString FError;
};
