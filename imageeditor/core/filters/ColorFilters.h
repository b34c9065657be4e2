#pragma once
// The filters that change each pixel's colour by itself: hue, saturation and lightness,
// gamma, posterize, solarize, and the two that first take the histogram of the area (contrast
// and equalisation).
#include "imageeditor/core/filters/FilterRows.h"

#include <span>

std::span<const TFilterRow> ColorFilterRows();
