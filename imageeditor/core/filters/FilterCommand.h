#pragma once
// The filter commands of the image editor. They follow the protocol of the commands that are
// rows (RowCommand.h), with the selection confining the effect through a region set on the
// layer bitmap, and the dialog's reduced copy of the layer (oil paint) previewed on instead of
// the layer where the row says so. What a member is (its published parameters, clamped by
// their write accessors so that dialogs and scripts are clamped alike, its dialog, its caption
// and the pixel operation of the imaging layer it runs) is its row (FilterRows.h).
#include "imageeditor/core/filters/RowCommand.h"
#include "platform/imaging/LBitmap.h"

#include <QString>
#include <cstdint>

class TBaseLeadFilters : public TRowCommand {
public:
    TBaseLeadFilters(TConnectorObject &Connector, const TFilterRow &Row);
    static const TActionProperties &ClassProperties();

    // The pixel operation on FilterTarget; answers the platform's code (1 success).
    virtual int RunFilter();

    LBitmap *FilterTarget = nullptr;

protected:
    void Apply() override { ApplyFilter(); }
    void ApplyFilter();

private:
    int RunFilterFromBackup();
};
