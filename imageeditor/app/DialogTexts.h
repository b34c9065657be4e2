#pragma once
// The translation of a dialog's controls through the settings file's "Termins" section, keyed
// by the form's object name followed by each control's: labels, check boxes, radio buttons and
// group boxes by their caption, push buttons by caption and hint, tool buttons by hint, lists
// and page controls by their entries. Controls without an object name keep their texts.
class QWidget;
class TIniFile;

void TranslateDialog(QWidget &Form, const TIniFile *Ini);
