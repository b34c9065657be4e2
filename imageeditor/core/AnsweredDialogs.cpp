/*
 * Gives each listed dialog class a handler that puts one OK or Cancel question to the dialog
 * service and reports the answer as the dialog's result. AnsweredDialogNames supplies the names,
 * partly from the colour table, and RegisterAnsweredDialogs walks them. The plug-in lists are
 * loaded separately, and before any gradient command is built, because those commands look up
 * their pictures in them.
 */
#include "imageeditor/core/AnsweredDialogs.h"

#include "imageeditor/core/ActionObject.h"
#include "imageeditor/core/Coloration.h"
#include "imageeditor/core/ConnectorObject.h"
#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/CoreTypes.h"
#include "imageeditor/core/FilterDialogService.h"
#include "imageeditor/core/filters/FilterCommand.h"
#include "imageeditor/core/filters/MatrixFilters.h"
#include "platform/rt/DialogService.h"

QStringList AnsweredDialogNames()
{
    QStringList Names = {QStringLiteral("TFormImageSize")};
    for (const TFilterRow &Row : ColorationRows())
        if (Row.HasDialog())
            Names << QString::fromLatin1(Row.DialogClass);
    return Names << QStringLiteral("TFormBySample") << QStringLiteral("TFormFilterOthers");
}

void RegisterAnsweredDialogs()
{
    // Name is captured by value, since the handler is called long after this loop has ended.
    for (const QString &Name : AnsweredDialogNames())
        RegisterFilterDialog(Name, [Name](TFilterPreview &Preview, const QString &Caption) {
            const int Answer = DialogService().MessageBox(QStringLiteral("%1: OK or Cancel?").arg(Caption.isEmpty() ? Name : Caption),
                                                          CoreGlobals().ApplicationTitle, MB_OKCANCEL, MB_ICONQUESTION);
            if (Answer != IDOK)
                return int(mrCancel);
            TConnectorObject &C = Preview.Context();
            if (Name == QLatin1String("TFormImageSize"))
                SetActionParams(C, C.P1, C.P2, 72, 0, 0);   // the present size, as the dialog opens
            else if (Name == QLatin1String("TFormBySample")) {
                // Cell 4 of mode 0 is -160 + 50 * 320 / 100 = 0, a hue change of nothing. The
                // command keeps its own copies of P1 and P2, so it has to read them again.
                SetActionParams(C, 0, BySampleValue(0, 4), 0, 0, 0);   // the middle hue sample
                Preview.Command().ReadParams();
            }
            return int(mrOk);
        });
}

void LoadPluginFolderLists(const QString &PluginFolder)
{
    // The folder is joined to the relative paths as it stands, so it has to end with a separator.
    CoreGlobals().PluginFolder = PluginFolder;
    CoreGlobals().UnderlayList.clear();
    CoreGlobals().GradientMapList.clear();
    LoadShpImageList(nullptr, CoreGlobals().UnderlayList, PluginFolder + QStringLiteral("Textures/Underlays.shp"));
    LoadShpImageList(nullptr, CoreGlobals().GradientMapList, PluginFolder + QStringLiteral("Gradients/GradientMaps.shp"));
    LoadMatrixFilters(PluginFolder + QStringLiteral("Filters/"), UserMatrixFilters());
}
