#pragma once
// The print command of the main window over the printer driver. With no printer installed it
// shows the message that says so and offers to print into a PDF file instead, through the same
// driver, so the user still gets the pages the paper would show. After a first pass that ended
// with the choice to split an oversize item, the item goes to the split-print plug-in.
#include "printing/PrintPrinter.h"

class QWidget;

// Resolution of the PDF file printed when no printer is installed.
constexpr int FallbackPdfDpi = 300;

// Answers the passes printed. An item the user chose to split goes to split.
int RunPrintCommand(TPrintPrinter &printer, bool printerInstalled, bool cutOutlines, const TSplitPrintHandler &split);
// The print-setup command: the printer setup dialog, then the metrics of the paper chosen
// there, which later passes print on (no paper from the design's size any more). True when
// the user confirmed the dialog.
bool RunPrintSetupCommand(TPrintPrinter &printer, bool printerInstalled, QWidget *parent);
