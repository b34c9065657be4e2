/*
 * Supplies the default behaviour of a host that overrides nothing: the context sync and the
 * history question act on whichever document is current, and without one no document is touched.
 */
#include "imageeditor/app/ImageFormHost.h"

#include "imageeditor/app/ImageForm.h"
#include "imageeditor/core/CoreTexts.h"
#include "imageeditor/core/CoreTypes.h"
#include "platform/rt/DialogService.h"

void TImageFormHost::SyncConnector()
{
    if (TFormImage *Document = CurrentDocument())
        Document->CopyStateToConnector();
}

void TImageFormHost::AskClearHistory()
{
    const int Answer = DialogService().MessageBox(CoreTexts().Term(QStringLiteral("sNoDiskSpace")), QString(),
                                                  MB_OKCANCEL, MB_ICONEXCLAMATION);
    if (Answer != IDOK)
        return;
    // The document is fetched only after the question is answered; with none current, the
    // confirmation and the refresh are skipped too.
    if (TFormImage *Document = CurrentDocument()) {
        Document->ClearHistory();
        DialogService().MessageBox(CoreTexts().Term(QStringLiteral("sUndoClearTryAgain")), QString(), MB_OK,
                                   MB_ICONINFORMATION);
        UpdateActionStates();
    }
}

QCursor TImageFormHost::CursorFor(int Number) const
{
    return QCursor(Number == -11 ? Qt::WaitCursor : Qt::ArrowCursor);
}

QColor WindowColorOf(TColor32 Color)
{
    return QColor::fromRgb(qRed(Color), qGreen(Color), qBlue(Color));
}
