#pragma once
// Pixels from the colour planes of formats that store a picture plane by plane (PCX and PSD
// lines): red, green and blue (and alpha) become blue-green-red(-alpha) pixels.
#include <QtGlobal>

void LInterleaveRgbPlanes(const uchar *r, const uchar *g, const uchar *b, int width, uchar *out);
void LInterleaveRgbaPlanes(const uchar *r, const uchar *g, const uchar *b, const uchar *a, int width, uchar *out);
