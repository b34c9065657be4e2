#pragma once
// The filters that take each pixel from its neighbourhood: erosion, dilation, minimum and
// maximum, the edge kernels (gradient, Laplace, emboss), the blurs (blur kernel, average,
// Gaussian, motion blur, anti-aliasing), median and despeckle, sharpen, mosaic, oil paint and
// the user's own kernels ("Other filters").
#include "imageeditor/core/filters/FilterRows.h"

#include <span>

std::span<const TFilterRow> NeighbourhoodFilterRows();
