/*
 * Chooses the object class for a region's kind and gives the caller sole ownership of the new
 * object.
 */
#include "document/objects/ObjectFactory.h"

#include "document/objects/QvCalendarObject.h"
#include "document/objects/QvGraphObject.h"
#include "document/objects/QvImageObject.h"
#include "document/objects/QvTextObject.h"
#include "document/regions/BezierShapes.h"

// Both kinds of a pair, such as okText and okText2, make the same class. Callers must check for
// null before using the result.
std::unique_ptr<TQvObject> CreateObjectForKind(uint8_t kind, TBezierShapes *shapes)
{
    switch (kind) {
    case okContour: return std::make_unique<TQvObject>(shapes);
    case okLine:
    case okLine2: return std::make_unique<TQvGraphObject>(shapes);
    case okText:
    case okText2: return std::make_unique<TQvTextObject>(shapes);
    case okImage:
    case okImage2: return std::make_unique<TQvImageObject>(shapes);
    case okCalendar:
    case okCalendar2: return std::make_unique<TQvCalendarObject>(shapes);
    default: return nullptr;
    }
}
