// Feeds arbitrary bytes to the .ods reader of the spreadsheet import, up to the merge database
// the import makes of them (fuzz/common/FuzzSheet.h).
#include "fuzz/common/FuzzSheet.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSheet(TFuzzSheetFormat::Ods, data, size);
    return 0;
}
