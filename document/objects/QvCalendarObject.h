#pragma once
// TQvCalendarObject: the calendar of a region (kinds 7 and 8). A picture object whose region
// always shows its background, carrying a calendar's parameters and an overlay metafile placed
// over the region. Record: the picture record, then the calendar block (CalendarInfo.h).
// GenerateCalendar draws the overlay from the parameters (CalendarPicture.h); the parameters are
// kept exactly as stored.
#include "document/objects/CalendarInfo.h"
#include "document/objects/QvImageObject.h"

#include <QRect>

#include <memory>

class TQvMetafile;

// The overlay's device rectangle: a rectangle in the calendar's own design pixels of a w x h
// calendar, mapped into the picture's screen box for a frame rotation of 0, 90, 180 or 270.
// Rectangles are Windows rectangles as WinRect makes them (right = x + width).
QRect MapCalendarOverlay(const QRect &ownRect, int w, int h, const QRect &screen, int rotation);

class TQvCalendarObject : public TQvImageObject {
public:
    explicit TQvCalendarObject(TBezierShapes *shapes);
    ~TQvCalendarObject() override;

    void SetObjectType(int kind, int regionIndex) override;
    void Draw(TDc &dc, const TRenderContext &context, int regionIndex, int rotation, int pass) override;
    void LoadFromFile(QIODevice &file, const QString &designFilePath, int loadMode, int regionIndex) override;
    void SaveToFile(QIODevice &file, const QString &designFilePath, int saveMode, int regionIndex) override;
    void Assign(const TQvObject &source, bool reloadPicture = false) override;
    void ToPropertiesDialog(TAttribFormState &dialog, int typeOffset, bool &fromDatabase) override;
    void GetSize(int &width, int &height) override;
    void MarkOutlinePass(int regionIndex, bool before) override;
    void RotateImage(int angle, int metafileAngle) override;

    // Draws the overlay from the parameters at the calendar's own size (empty while that size
    // is not known); true.
    bool GenerateCalendar();
    static constexpr int MaxCalendarPixels = 32767;
    const TQvMetafile &Overlay() const { return *FOverlay; }

    float OrigHeightMM = -1.0f;
    float OrigWidthMM = -1.0f;
    TCalendarInfo CalendarInfo;

private:
    TCalendarParams Params() const;
    void SetParams(const TCalendarParams &params);
    QRect OverlayOwnRect(int w, int h) const;

    std::unique_ptr<TQvMetafile> FOverlay;
};
