#include "printing/FormAskPrintBackSide.h"

#include "foundation/IniApp.h"

#include <iterator>

namespace {

const TLangTableRow FormAskPrintBackSideTexts[] = {
    {"LabelAsk", "When first side of page is printed, press OK!"},
    {"LabelPrompt", "If You have some problem with the precision of printing backside You can change horizontal "
                    "print position of backside from default position. Negative value - shift to left, positive "
                    "value - shift to right."},
    {"LabelHorShift", "Horizontal shift backside position from dafault"},
    {"GroupUnits", "Units"},
    {"GroupUnits0", "Millimeters"},
    {"GroupUnits1", "Inches"},
    {"LabelFrontBackDir", "Frontside and Backside paper direction"},
    {"ButOK", "OK"},
    {"ButCancel", "Cancel"},
    {"MaxValueMess", "Maximum shift %4.2f %s"},
    {"MinValueMess", "Minimum shift %4.2f %s"},
    {"ButHelp", "Help"},
};
static_assert(std::size(FormAskPrintBackSideTexts) == FormAskPrintBackSideTextCount);

int GFormAskPrintBackSideBase = -1;

} // namespace

void RegisterFormAskPrintBackSideTexts()
{
    GFormAskPrintBackSideBase = LangRegister(FormAskPrintBackSideTexts, std::size(FormAskPrintBackSideTexts),
                                             QStringLiteral("uFormAskPrintBackSide"));
}

int FormAskPrintBackSideTextBase() { return GFormAskPrintBackSideBase; }
