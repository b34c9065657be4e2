#pragma once
// A document as the archive writer takes it: its archive-mode copy in the work folder with the
// pictures its frames use, its remark, and the folder its design file lives in.
#include "document/archive/DesignArchive.h"

class TPlacementSheet;
class TQvCustomForm;

class TFormArchiveSource : public TDesignArchiveSource {
public:
    // The sheet layout may be null (the frame names are then written as the frame list).
    TFormArchiveSource(TQvCustomForm &document, TPlacementSheet *sheet, const QString &designFolder);
    // Raises EArchiveError when the copy cannot be saved.
    void PackList(QStringList &files, const QString &name) override;
    QString Remark() const override;
    QString DesignFolder() const override { return FDesignFolder; }

private:
    TQvCustomForm &FDocument;
    TPlacementSheet *FSheet;
    QString FDesignFolder;
};
