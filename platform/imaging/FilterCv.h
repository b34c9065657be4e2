#pragma once
// Private to the filters: OpenCV matrices over the views of the filter frame. A matrix made of a
// part of a view keeps the view as its parent, so OpenCV's neighbourhood operations read the
// real neighbours beyond the part and apply their border rule only at the view's edges.
#include "platform/imaging/FilterFrame.h"

#include <opencv2/core.hpp>

inline cv::Mat CvWhole(const LPixelView &View)
{
    return cv::Mat(View.Rect.height(), View.Rect.width(), CV_8UC(View.Channels), View.Data, View.Stride);
}

// The rectangle R (bitmap coordinates, inside the view) of the view.
inline cv::Mat CvPart(const LPixelView &View, const QRect &R)
{
    return CvWhole(View)(cv::Rect(R.left() - View.Rect.left(), R.top() - View.Rect.top(), R.width(), R.height()));
}

// The band of rows y0 .. y1 - 1 of the work rectangle.
inline QRect BandRect(const LFilterContext &Context, int y0, int y1)
{
    return QRect(Context.Work.left(), y0, Context.Work.width(), y1 - y0);
}
