#pragma once
// The values of the object-properties dialog as plain data: what the objects fill before the
// dialog is shown and read back after OK, and what the frame puts in for its merge database.
// The dialog window shows and edits one of these; model code never touches the window.
// Fields are named after the dialog's controls.
#include "platform/gdi/GdiObjects.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

// Object type codes of the dialog's type list.
enum : int {
    otContour = 0,
    otPerforatingLine = 1,
    otConstantText = 2,
    otConstantImage = 3,
    otDatabaseText = 4,
    otDatabaseImage = 5,
};

// Font style bits, as the text record and the calendar cells store them.
enum : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// The font of the text memo.
struct TDialogFont {
    QString Name = QStringLiteral("Times New Roman");
    int Size = 12;   // points
    TColorRef Color = 0;
    uint8_t Style = 0;
    uint8_t CharSet = 1;
    bool operator==(const TDialogFont &) const = default;
};

// A list or radio group: its entries, the selected entry (-1 none) and whether it is shown.
struct TChoiceState {
    QStringList Items;
    int ItemIndex = -1;
    bool Visible = true;
};

// A spin edit: the value stays within its bounds, as the control keeps it.
class TSpinState {
public:
    TSpinState(int minimum, int maximum, int value) : FMin(minimum), FMax(maximum), FValue(value) {}
    int Value() const { return FValue; }
    void SetValue(int v) { FValue = v < FMin ? FMin : (v > FMax ? FMax : v); }
    int Minimum() const { return FMin; }
    int Maximum() const { return FMax; }

private:
    int FMin, FMax, FValue;
};

// A field of the frame's merge database as the dialog offers it.
struct TDialogDatabaseField {
    QString Name;
    int Type = 0;      // 0 text, 1 picture
    QString Value;     // the value of the record the frame shows
};

class TAttribFormState {
public:
    // With contours fixed the contour entry is left out of the type list (type offset 1).
    explicit TAttribFormState(bool contoursFixed = false);

    // ---- type list ----
    std::vector<int> TypeEntries;   // the type code of each offered entry, in list order
    int TypeIndex = 0;              // the selected entry
    bool TypeListVisible = true;
    int TypeOffset = 0;
    int SelectedType() const;       // code of the selected entry, -1 when none
    // Selects the entry of a type code (nothing when the code is not offered). Selecting
    // keeps the memo font while the font-reset flag is clear and then sets the flag; while
    // the flag is set it puts the memo font's face and size back to Times New Roman 12.
    void SelectType(int code);
    void RemoveTypeEntry(int code);
    // Keeps the region's shape kind; a line region offers no constant image.
    void SetShapeKind(uint8_t kind);
    uint8_t ShapeKind = 2;
    bool FontResetFlag = false;

    // ---- name and region type ----
    QString EditShapeName;
    // Set by the frame whose region the dialog edits; unset when there is none (a new region
    // taking the defaults). NameUsed: another region of the frame has this name (any case).
    // RenameForType: the region takes a new unique name for the type code; returns it.
    std::function<bool(const QString &name)> NameUsed;
    std::function<QString(int typeCode)> RenameForType;
    bool GroupRegionTypeVisible = false;
    int ListRegionType = 0;

    // ---- merge database ----
    TChoiceState ComboBoxTextDB;     // text fields of the frame's database
    TChoiceState ComboBoxImageDB;    // picture fields
    QStringList TextValues;          // one per text field: the current record's value
    QStringList PictureValues;       // one per picture field
    QString GroupBoxDBCaption = QStringLiteral("Field of Data Base :");
    // Selects the first entry equal to the name ignoring case, else entry 0.
    static void SelectComboItem(const QString &name, TChoiceState &combo);
    // The type list without its two from-database entries.
    void RemoveDatabaseTypes();
    // The frame's database: both field lists and their values (a text field's value is its
    // name while the database has no records, a picture field's is empty), the group's caption,
    // and the from-database types offered for the fields there are (no picture from a database
    // on a line region). Call RemoveDatabaseTypes first.
    void SetDatabaseFields(const QString &databaseName, const std::vector<TDialogDatabaseField> &fields,
                           bool hasRecords);

    // ---- picture ----
    QString ImageFileedit;
    int CheckStretch = 1;            // 0 do not stretch, 1 proportionally, 2 stretch
    TColorRef LabelColorBack = 0xFFFFFF;
    bool CheckGradient = false;
    TColorRef LabelEndColor = 0xFFFFFF;
    TSpinState SpinEditGradient{0, 360, 0};
    bool CheckBoxShowOutline = false;

    // ---- text ----
    TDialogFont MemoFont;
    QString MemoText;
    TChoiceState GroupAlignMent;     // along contour, left, centre, right
    TChoiceState GroupStartPoint;    // topmost, rightmost, bottommost, leftmost
    TChoiceState m_groupTextOut;     // on the outside, within
    bool CheckShadow = false;
    TSpinState EditDistShadow{1, 25, 1};
    TSpinState EditAngle{0, 360, 0};
    TColorRef LabelShadow = 0x808080;
    TSpinState EditTextOuter{0, 20, 0};
    TColorRef LabelTextOuter = 0x00FF00;

    // ---- perforation line ----
    TColorRef LabelLineColor = 0;
    int ComboBoxLineType = 0;        // 0 solid, 1 dash
    TSpinState EditLineThick{1, 20, 1};
};
