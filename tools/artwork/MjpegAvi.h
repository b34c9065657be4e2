#pragma once
// A motion-JPEG video in an AVI container: one video stream, every frame a key frame, no
// sound. Enough for the program's start-up clip, which any common video backend plays.
#include <QByteArray>
#include <vector>

// Wraps complete JPEG pictures of one size as the frames of an AVI file at fps frames per
// second. Returns the whole file.
QByteArray MjpegAvi(const std::vector<QByteArray> &jpegFrames, int width, int height, int fps);
