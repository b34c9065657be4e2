/*
 * Turns the status code and change bits a step leaves in the context into user-visible text and
 * ordered work, and keeps dialogs on the screen. A step sets Status and Changes; ApplyChangeSet
 * hands out the bits, resets both fields and returns the old status, which is then the value to
 * pass to StatusMessageText. Dialog placement and RememberDialogPos share DialogLeft and
 * DialogTop, so a dialog opens where the last remembered one was.
 */
#include "imageeditor/core/ConnectorObject.h"

#include "imageeditor/core/CoreTexts.h"
#include "imageeditor/core/DrawObject.h"

#include <algorithm>

TDrawObject *TConnectorObject::CurrentLayer() const
{
    // LayerIndex can be -1, for instance after TakeCreatedLayer removed the bottom layer, and a
    // context may have no layer list, so callers must expect null.
    if (!Layers || LayerIndex < 0 || LayerIndex >= int(Layers->size()))
        return nullptr;
    return (*Layers)[size_t(LayerIndex)].get();
}

QString DefaultStatusText(int Code)
{
    switch (Code) {
    case scLoadFailed: return TCoreTexts::BuiltIn(QStringLiteral("sErrorFileKind"));
    case scClipboardFailed: return QStringLiteral("Could not paste because the clipboard could not be read.");
    case scNeedRasterize: return TCoreTexts::BuiltIn(QStringLiteral("sNeedRasterize"));
    case scNoIntersect: return TCoreTexts::BuiltIn(QStringLiteral("sNoIntersect"));
    case scWriteFileError: return TCoreTexts::BuiltIn(QStringLiteral("sWriteFileError"));
    case scWriteReadOnly: return TCoreTexts::BuiltIn(QStringLiteral("sWriteReadOnly"));
    case scCommandUndoFailed:
        return QStringLiteral("Could not start operation because undo record can not be created. Perhaps current disk "
                              "is full. Clear disk space and try again.");
    case scToolUndoFailed: return TCoreTexts::BuiltIn(QStringLiteral("sNoDiskSpace"));
    case scNoAffect: return TCoreTexts::BuiltIn(QStringLiteral("sNoAffect"));
    case scRegionTooBig: return QStringLiteral("Could not create region because it too big.");
    case scCantCreateImage: return TCoreTexts::BuiltIn(QStringLiteral("sCantCreateImage"));
    case scUndoFileFailed:
        return QStringLiteral("Could not undo or redo the step because its undo file is missing or damaged.");
    case scPictureTooLarge: return QStringLiteral("Could not open %s because the picture is too large.");
    case scFilterFailed:
        return QStringLiteral("Could not apply the filter: a parameter is out of range or there is not enough memory.");
    default: return QString();
    }
}

namespace {

// The settings key of a code's text; empty for codes whose text is built in only.
QString StatusKey(int Code)
{
    // A code listed here takes its text from CoreTexts().Term; one left out falls back to
    // DefaultStatusText, so a new code with a settings text needs an entry in both switches.
    switch (Code) {
    case scLoadFailed: return QStringLiteral("sErrorFileKind");
    case scNeedRasterize: return QStringLiteral("sNeedRasterize");
    case scNoIntersect: return QStringLiteral("sNoIntersect");
    case scWriteFileError: return QStringLiteral("sWriteFileError");
    case scWriteReadOnly: return QStringLiteral("sWriteReadOnly");
    case scToolUndoFailed: return QStringLiteral("sNoDiskSpace");
    case scNoAffect: return QStringLiteral("sNoAffect");
    case scCantCreateImage: return QStringLiteral("sCantCreateImage");
    default: return QString();
    }
}

} // namespace

QString StatusMessageText(int Code, const QString &FileName)
{
    const QString Key = StatusKey(Code);
    const QString Text = Key.isEmpty() ? DefaultStatusText(Code) : CoreTexts().Term(Key);
    return FormatWithFileName(Text, FileName);
}

QString FormatWithFileName(const QString &Text, const QString &Argument)
{
    const qsizetype At = Text.indexOf(QLatin1String("%s"));
    if (At < 0)
        return Text;
    // The 2 skips the "%s" itself. Argument is inserted without being scanned, so a file name that
    // contains a percent sign comes through unchanged.
    return Text.left(At) + Argument + Text.mid(At + 2);
}

int ApplyChangeSet(TConnectorObject &Context, const std::function<void(TChangeBit)> &Perform)
{
    // Both values are copied first, so a Perform callback that changes the context cannot alter
    // the running loop. Bits or a status it sets are wiped by the reset below.
    const int Result = Context.Status;
    const quint64 Changes = Context.Changes;
    if (Result == scOk && Perform)
        for (const TChangeBit Bit : ChangeBitOrder)
            if (Changes & Bit)
                Perform(Bit);
    Context.Changes = 0;
    Context.Status = scOk;
    return Result;
}

QPoint PlaceDialog(const TConnectorObject &Context, const QSize &DialogSize, const QRect &Screen)
{
    int Left = Context.DialogLeft;
    int Top = Context.DialogTop;
    if (Screen.isValid()) {
        // QRect::right() is the last column inside, hence the + 1. On a screen of columns 0 to
        // 1919, a 400 wide dialog kept at 1700 moves to 1520. The outer max wins for a dialog
        // wider than the screen, which then starts at the left edge.
        Left = std::max(Screen.left(), std::min(Left, Screen.right() + 1 - DialogSize.width()));
        Top = std::max(Screen.top(), std::min(Top, Screen.bottom() + 1 - DialogSize.height()));
    }
    return QPoint(Left, Top);
}

void RememberDialogPos(TConnectorObject &Context, const QPoint &TopLeft)
{
    Context.DialogLeft = TopLeft.x();
    Context.DialogTop = TopLeft.y();
}

QPoint PlaceDialogFrame(const TConnectorObject &Context, const QSize &FrameSize, const QPoint &FrameOffset,
                        const QRect &Screen)
{
    // The kept position is the client area's, so the screen is shifted by the same offset before
    // clamping, and the offset is taken off again afterwards. With an offset of (8, 31), a kept
    // (542, 270) puts the frame at (534, 239).
    const QRect ClientArea = Screen.isValid() ? Screen.translated(FrameOffset) : Screen;
    return PlaceDialog(Context, FrameSize, ClientArea) - FrameOffset;
}

void SetActionParams(TConnectorObject &Context, int P1, int P2, int P3, int P4, int P5)
{
    Context.P1 = P1;
    Context.P2 = P2;
    Context.P3 = P3;
    Context.P4 = P4;
    Context.P5 = P5;
}
