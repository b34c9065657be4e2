#pragma once
// The text parameters dialog: the text of a text layer, its region type, font, colour,
// alignment, shadow and outline, with a small preview of shadow and outline. The text layer
// fills it from a plain record and takes the record back on OK; the dialog keeps no state of
// its own beyond its controls.
#include "imageeditor/core/TextParamRecord.h"

#include <QDialog>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TIniFile;
class TNvSpinEdit;

class TFormTextParam : public QDialog {
    Q_OBJECT
public:
    explicit TFormTextParam(QWidget *Parent = nullptr, const TIniFile *Ini = nullptr);

    void LoadRecord(const TTextParamRecord &Record);
    void SaveRecord(TTextParamRecord &Record) const;

    QGroupBox *m_groupRegionType = nullptr;
    QListWidget *m_listRegionType = nullptr;
    QCheckBox *m_checkResizeRegion = nullptr;
    QTabWidget *m_pageTextControl = nullptr;
    QPlainTextEdit *m_memoText = nullptr;
    QGroupBox *m_groupTextFont = nullptr;
    QPushButton *m_textFontButton = nullptr;
    QLabel *m_labelColorText = nullptr;
    QCheckBox *m_checkStrikeout = nullptr;
    QCheckBox *m_checkUnderline = nullptr;
    QGroupBox *m_groupTextOut = nullptr;
    QButtonGroup *m_textOutButtons = nullptr;
    QGroupBox *m_groupAlignMent = nullptr;
    QButtonGroup *m_alignmentButtons = nullptr;
    QWidget *m_paintBoxText = nullptr;
    QCheckBox *m_checkShadow = nullptr;
    TNvSpinEdit *m_editDistShadow = nullptr;
    TNvSpinEdit *m_editAngleShadow = nullptr;
    QLabel *m_labelShadowColor = nullptr;
    QGroupBox *m_groupTextOuter = nullptr;
    TNvSpinEdit *m_editTextOuter = nullptr;
    QLabel *m_labelTextOuterColor = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonCancel = nullptr;

    // The font dialog (tests answer it); false when cancelled.
    static std::function<bool(QFont &Font, QWidget *Parent)> &ChooseFont();

    // The preview's picture as it is painted.
    QImage PreviewImage() const;

protected:
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void ApplyVisibility();
    void FontButtonClick();
    void ColorLabelClick(QLabel *Swatch);
    void StyleBoxClick();
    void ShadowChanged(QObject *Sender);
    void AngleExit();
    void SetMemoColor(quint32 Color);
    void SetSwatch(QLabel *Swatch, quint32 Color);
    quint32 SwatchColor(const QLabel *Swatch) const;

    QString FFontName;      // the layer's face name as given (the memo shows its mapped face)
    int FFontSize = 14;
    bool FBold = false, FItalic = false;
    quint32 FTextColor = 0;
};

// Registers the dialog by class name for the text layers, over Parent and its settings file.
void RegisterTextFormParam(QWidget *Parent, std::function<const TIniFile *()> Ini);
