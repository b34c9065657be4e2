/*
 * Returns the numbered text, or the caller's built-in one when the lookup gives an empty string.
 */
#include "widgets/CaptionTexts.h"

#include "foundation/state/TessaroGlobal.h"

QString CaptionTextOr(int n, const QString &builtIn)
{
    const QString text = CaptionText(n);
    return text.isEmpty() ? builtIn : text;
}

QString MessageTextOr(int n, const QString &builtIn)
{
    const QString text = MessageText(n);
    return text.isEmpty() ? builtIn : text;
}
