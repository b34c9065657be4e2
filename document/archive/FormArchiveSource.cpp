/*
 * Passes the archive writer's requests through to an open form and its sheet layout, and turns the
 * form's false result from PackList into an EArchiveError that names the copy.
 */
#include "document/archive/FormArchiveSource.h"

#include "document/form/QvCustomForm.h"

TFormArchiveSource::TFormArchiveSource(TQvCustomForm &document, TPlacementSheet *sheet, const QString &designFolder)
    : FDocument(document), FSheet(sheet), FDesignFolder(designFolder)
{
}

void TFormArchiveSource::PackList(QStringList &files, const QString &name)
{
    if (!FDocument.PackList(FSheet, files, name))
        throw EArchiveError(QStringLiteral("cannot save the design copy %1.shp into the work folder").arg(name).toStdString());
}

QString TFormArchiveSource::Remark() const { return FDocument.Remark; }
