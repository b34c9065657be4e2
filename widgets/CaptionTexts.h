#pragma once
// Numbered texts with the window's built-in text kept where the language file has none.
#include <QString>

QString CaptionTextOr(int n, const QString &builtIn);
QString MessageTextOr(int n, const QString &builtIn);
