#pragma once
// Image Size: the whole document resampled to a new pixel size. Every bitmap layer is resized
// and moved in proportion, the work bitmap, the navigator view and the selection mask follow,
// and the selection is dropped. Run from the main window it asks with the image-size dialog;
// a script step or a redo uses its recorded size, checked as the dialog checks it.
#include <QtGlobal>
#include <functional>

// The dialog's size limits; a document already larger keeps its own size as the limit.
constexpr int ImageSizeMaxWidth = 6000;
constexpr int ImageSizeMaxHeight = 5000;

// Whether the memory for an image of that many bytes can be had (available memory by default;
// tests replace it).
std::function<bool(quint64 Bytes)> &ImageMemoryProbe();
// Whether a W x H image can be made: within the picture bounds, and 9 bytes a pixel (the layer,
// the composite and the working copies) within the memory probe's answer.
bool CanCreateImageOfSize(qint64 W, qint64 H);

void RegisterImageSizeClasses();
