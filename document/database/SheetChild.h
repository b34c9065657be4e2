#pragma once
// The spreadsheet libraries trust what a damaged workbook says: libfreexl 1.0.6 reads past its
// buffers, liborcus 0.17 as Debian builds it stops the process with a failed assertion on
// malformed XML. So a workbook is read in a child process of its own: the child reads it and
// hands the current region back in a memory file. A child that crashes, stops, runs longer
// than ChildReadSeconds (a sector chain that loops) or says more than the bounds allow leaves
// only an unreadable workbook behind.
#include "document/database/SheetCells.h"

#include <cstdint>
#include <functional>

constexpr int ChildReadSeconds = 30;

// The region that read gives, read in a child process. Throws ESheetError with the child's
// reason when read throws it there, and when the child does not end well. expectedBytes, about
// what the region will take in the hand-over (0 when unknown), is made ready while the child reads.
TSheetRegion ReadSheetInChild(const std::function<void(TSheetCells &)> &read, uint64_t expectedBytes = 0);
// The same of a reader that writes the current region itself, in order (TSheetRegionWriter).
TSheetRegion ReadRegionInChild(const std::function<void(TSheetCells::TRegionOutput &)> &write,
                               uint64_t expectedBytes = 0);

// Inside a reading child, for the rest of its short life: the threads share one heap, which
// grows by 64 MiB of room at a time (reserved, its pages taken when first written). For a
// library that allocates on one thread what another frees (liborcus's threaded parser of large
// XML parts): in a heap of that thread's own, grown a page at a time, each page was a call into
// the kernel, some 60,000 for a large worksheet. Nothing is put back: the child ends with the read.
void GrowChildHeapInLargeSteps();
