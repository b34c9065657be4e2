#pragma once
// Core services: translating dialog texts, the error box of a status code, the low-memory
// test, temporary names and the temporary folder, file listing, the picture lists of ".shp"
// files and the mapping of file extensions to file format numbers.
#include "imageeditor/core/ConnectorObject.h"
#include "imageeditor/core/CoreTypes.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>
#include <stdexcept>

class TIniFile;

// The texts of one control of a dialog, as the dialog's window hands them over and takes them
// back; the window maps its widgets to these classes.
enum TComponentClass {
    ccOther, ccLabel, ccBitBtn, ccButton, ccToolButton, ccComboBox, ccListBox, ccPageControl, ccRadioGroup,
    ccRadioButton, ccGroupBox, ccCheckBox,
};
struct TComponentTexts {
    TComponentClass Class = ccOther;
    QString Name;
    QString Caption;
    QString Hint;
    QStringList Items;  // list entries, or the captions of a page control's pages
};
// Puts the texts of section "Termins" into the controls of the form FormName; a missing key
// leaves the present text.
void TranslateForm(const TIniFile *Ini, const QString &FormName, QVector<TComponentTexts> &Components);

// Shows the text of a status code in an error box through the dialog service.
void ShowStatusMessage(const TConnectorObject &Context, int Code);

// True when less than 101,000,000 bytes of memory are available.
bool IsLowMemory();
bool IsLowMemoryAt(quint64 AvailableBytes);
// Available memory plus free swap, in bytes.
quint64 AvailableMemoryBytes();

// Folder + 11 random digits + Ext; the generated part is lower-cased, the folder keeps its
// spelling (file names on this system are case-sensitive). Does not test for an existing file.
void MakeTempName(const QString &Folder, const QString &Ext, QString &Name);
// A MakeTempName result that names no existing file; empty when none is found.
QString MakeFreeTempName(const QString &Folder, const QString &Ext);
// Creates the folder when missing and checks that a file can be written in it.
bool EnsureTempFolder(const QString &Folder);
// Deletes every file below the folder (subfolders too, without following links) and keeps the
// folders; files that cannot be deleted are left. An empty folder name does nothing.
void EmptyTempFolder(const QString &Folder);
void EmptyTempFolder();

// Appends the full path of every file below Folder whose name contains Pattern (without regard
// to case; every file when Pattern is empty). Names starting with "." are skipped; a folder's own
// files come first, sorted, then each subfolder in sorted order.
void ListFilesRecursive(const QString &Folder, const QString &Pattern, QStringList &List);

class EFileSizeError : public std::runtime_error {
public:
    explicit EFileSizeError(const QString &FileName);
};
// The size of a file in bytes; throws EFileSizeError when it cannot be opened.
qint64 GetFileSize(const QString &FileName);

// Reads a picture list: the image list is cleared, List keeps its entries and gets the new
// ones. Returns the number of lines skipped because they could not be read.
int LoadShpImageList(QVector<QImage> *ImageList, TASelInfo &List, const QString &ShpFile);

int LeadFormatOfExt(const QString &FileName);
bool IsKnownFileFormat(const QString &Ext);

inline int Clamp(int V, int Lo, int Hi) { return V < Lo ? Lo : (V > Hi ? Hi : V); }
inline bool InRange(int V, int Lo, int Hi) { return Lo <= V && V <= Hi; }

// Long operations of the core report a percentage through the imaging layer's status callback,
// the one progress display of the editor; a result other than 1 asks them to stop.
int ReportProgress(int Percent);
