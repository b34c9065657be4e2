/*
 * Sets the picture confinement for the length of one LoadDocument call and hands back that call's
 * result.
 */
#include "document/archive/UnpackedDesign.h"

#include "document/form/QvCustomForm.h"
#include "document/objects/QvImageObject.h"
#include <QFileInfo>

bool LoadUnpackedDesign(TQvCustomForm &document, TPlacementSheet *sheet, const QString &designPath, int loadMode)
{
    // The destructor lifts the confinement on every way out, also when LoadDocument throws.
    struct TConfinement {
        explicit TConfinement(const QString &folder) { SetPictureConfinement(folder); }
        ~TConfinement() { SetPictureConfinement(QString()); }
    } confinement(QFileInfo(designPath).absolutePath() + u'/');
    return document.LoadDocument(sheet, designPath, loadMode);
}
