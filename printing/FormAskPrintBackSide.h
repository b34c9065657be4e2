#pragma once
// The second-side print dialog's texts. The table is registered with the language store at
// start-up, in its place among the units, so that every later table keeps its base index.
enum TFormAskPrintBackSideText {
    LabelAsk, LabelPrompt, LabelHorShift, GroupUnits, GroupUnits0, GroupUnits1,
    LabelFrontBackDir, ButOK, ButCancel, MaxValueMess, MinValueMess, ButHelp,
    FormAskPrintBackSideTextCount
};

void RegisterFormAskPrintBackSideTexts();
// Base index of the table in the language store; -1 before registration.
int FormAskPrintBackSideTextBase();
