#pragma once
// The filter commands of the image editor. TBaseLeadFilters owns the protocol every member
// follows: a text layer is refused (status 5), a selection that misses the layer is refused
// (status 6), the member's parameter dialog opens by class name and previews every change on
// the layer (or on the dialog's reduced copy) from a backup taken when it opened, Cancel puts
// the layer and the modified flag back, and the selection limits the effect through a region
// set on the layer bitmap. What a member is (its published parameters, clamped by their write
// accessors so that dialogs and scripts are clamped alike, its dialog, its caption and the
// pixel operation of the imaging layer it runs) is its row (FilterRows.h).
#include "imageeditor/core/ActionObject.h"
#include "imageeditor/core/filters/FilterRows.h"
#include "platform/imaging/LBitmap.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// Sets the published parameters Names, in that order, from the connector's P1, P2, P3 through
// their accessors, so dialogs and scripts are clamped alike.
void ReadNamedParams(TActionObject &Action, const QStringList &Names);
// The caption of a row: its term, or its built-in text where the settings file has none.
QString FilterRowCaption(const TFilterRow &Row);

class TBaseLeadFilters : public TNonMouseAction, public TFilterParamValues {
public:
    TBaseLeadFilters(TConnectorObject &Connector, const TFilterRow &Row);
    ~TBaseLeadFilters() override;
    QString ClassName() const override;
    const TActionProperties &Properties() const override;
    static const TActionProperties &ClassProperties();

    bool Execute() override;
    void Undo() override;
    // Feeds the row's dialog parameters from P1, P2, P3 through their accessors.
    void ReadParams() override;
    QString GetCaption() const override;

    // The pixel operation on FilterTarget; answers the platform's code (1 success).
    virtual int RunFilter();

    bool DialogShown = false;
    bool HasDialog = true;
    bool UsesPreviewBitmap = false;
    QString DialogClassName;
    LBitmap *FilterTarget = nullptr;
    LBitmap *Backup = nullptr;

protected:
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
