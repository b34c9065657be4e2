#pragma once
// What several devtool commands write: a picture as a PNG file, through the safe writer so a
// failed write leaves no half file behind.
#include <QString>

class QImage;

// Writes image as a 24-bit PNG to path; the reason when that fails, else an empty text.
QString SavePng(const QImage &image, const QString &path);
