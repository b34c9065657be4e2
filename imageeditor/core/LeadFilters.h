#pragma once
// The filter commands of the image editor. TBaseLeadFilters owns the protocol every member
// follows: a text layer is refused (status 5), a selection that misses the layer is refused
// (status 6), the member's parameter dialog opens by class name and previews every change on
// the layer (or on the dialog's reduced copy) from a backup taken when it opened, Cancel puts
// the layer and the modified flag back, and the selection limits the effect through a region
// set on the layer bitmap. Each member adds its published parameters (clamped by their write
// accessors, so dialogs and scripts are clamped alike), its dialog's name, its caption and
// RunFilter, which calls the pixel operation of the imaging layer.
#include "imageeditor/core/ActionObject.h"
#include "platform/imaging/LBitmap.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// The members' own declarations: class name, their properties table and TParent for it.
#define FILTER_CLASS_BOILERPLATE(Class, Parent)                                                                        \
public:                                                                                                                \
    QString ClassName() const override { return QStringLiteral(#Class); }                                              \
    const TActionProperties &Properties() const override { return ClassProperties(); }                                 \
    static const TActionProperties &ClassProperties();                                                                 \
    using TParent = Parent;

// Sets the published parameters Names, in that order, from the connector's P1, P2, P3 through
// their accessors, so dialogs and scripts are clamped alike.
void ReadNamedParams(TActionObject &Action, const QStringList &Names);

class TBaseLeadFilters : public TNonMouseAction {
public:
    explicit TBaseLeadFilters(TConnectorObject &Connector);
    ~TBaseLeadFilters() override;
    QString ClassName() const override;
    const TActionProperties &Properties() const override;
    static const TActionProperties &ClassProperties();

    bool Execute() override;
    void Undo() override;
    // Feeds the parameters named by ParamNames from P1, P2, P3 through their accessors.
    void ReadParams() override;
    QString GetCaption() const override;

    // The pixel operation on FilterTarget; answers the platform's code (1 success).
    virtual int RunFilter() { return LSuccess; }
    // The published parameters the dialog's P1, P2, P3 feed, in that order.
    virtual QStringList ParamNames() const { return {}; }

    bool DialogShown = false;
    bool HasDialog = true;
    bool UsesPreviewBitmap = false;
    QString DialogClassName;
    LBitmap *FilterTarget = nullptr;
    LBitmap *Backup = nullptr;

protected:
    // The caption's key in section Termins and its built-in text.
    QString CaptionKey;
    QString CaptionDefault;

    void ApplyFilter();
    void MakeBackup();
    // The selection's region on the layer bitmap; false (and no region) when its area there
    // is empty. True without a selection.
    bool SetSelectionRegion();
    void RemoveSelectionRegion();
    bool SelectionExists() const;

private:
    int RunFilterFromBackup();

    bool DialogOpen = false;
};

// Registers the filter commands with the action classes (scripts, history copies, the runner).
void RegisterFilterActionClasses();

// One user convolution filter of the "Other filters" list (filled from the filter file).
struct TMatrixFilterRec {
    int D = 1;
    int Bias = 0;
    int Size = 3;
    std::vector<int> Matrix;
    QString Name;
};
std::vector<TMatrixFilterRec> &UserMatrixFilters();

// The border record the border dialog fills and the border command reads, 17 fields of 32 bits.
struct TBorderRec {
    int nLeftThickness = 0, nTopThickness = 0, nRightThickness = 0, nBottomThickness = 0;
    int nLocation = 0, nStyle = 0, nEffectStyle = 0, nReserved = 0, nGradientStyle = 0;
    uint32_t crGradientStart = 0, crGradientEnd = 0;
    int nCurveIntesity = 0, bSoftCurve = 0;
    uint32_t bShadow = 0;
    int nShadowSize = 0, nShadowDirection = 0, bBumpyShadow = 0;
};

// The seeds of new commands that use randomness; tests fix them, scripts store each command's own.
uint32_t NewFilterSeed();
