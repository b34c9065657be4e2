#pragma once
// A printer whose pages are images: a chosen resolution, sheet size and printable area, every
// pixel of the page readable afterwards. Setting a paper code gives the sheet that paper's size
// at the resolution and keeps the unprintable margins. It can fail on purpose, like a printer
// that goes wrong in the middle of a job.
#include "printing/PrinterDevice.h"

#include <QImage>
#include <QList>

#include <memory>

class TImagePrinterDevice : public TPrinterDevice {
public:
    struct TSetup {
        int DpiX = 600, DpiY = 600;
        QSize Physical;          // the sheet in printer pixels, upright
        QMargins Unprintable;    // left, top, right, bottom margins in printer pixels
        int Paper = pcNone;      // the paper code the sheet is (pcNone for another sheet)
        bool Landscape = false;
        bool HasDeviceMode = true;
    };
    // An A4 sheet at dpi with the given margins (printer pixels).
    static TSetup A4(int dpi, const QMargins &unprintable = {});

    explicit TImagePrinterDevice(const TSetup &setup);
    ~TImagePrinterDevice() override;

    // Failures on purpose: BeginDoc, NewPage or EndDoc answer false.
    bool FailBegin = false;
    bool FailNewPage = false;
    bool FailEnd = false;

    // The pages of every job so far, each the printable area (the canvas's pixels).
    const QList<QImage> &Pages() const { return FPages; }
    int JobsEnded() const { return FJobsEnded; }
    int JobsAborted() const { return FJobsAborted; }
    int PrintDialogs() const { return FPrintDialogs; }

    QString Name() const override { return QStringLiteral("page image"); }
    bool HasDeviceMode() const override { return FSetup.HasDeviceMode; }
    void SetLandscape(bool landscape) override { FSetup.Landscape = landscape; }
    bool Landscape() const override { return FSetup.Landscape; }
    void SetPaper(int code) override;
    int Paper() const override { return FSetup.Paper; }
    TPrinterMetrics Metrics() const override;
    bool ExecPrintDialog(QWidget *) override;
    bool ExecSetupDialog(QWidget *) override { return true; }
    bool BeginDoc(const QString &title) override;
    TDc &Canvas() override { return *FDc; }
    bool NewPage() override;
    bool EndDoc() override;
    void Abort() override;
    bool Printing() const override { return FInJob; }
    QString ErrorText() const override { return FError; }

private:
    void StartPage();
    void EndPage();

    TSetup FSetup;
    QList<QImage> FPages;
    std::unique_ptr<TDc> FDc;
    bool FInJob = false;
    int FJobsEnded = 0;
    int FJobsAborted = 0;
    int FPrintDialogs = 0;
    QString FError;
};
