#pragma once
// The image editor's commands reach the picture-open dialog through the core's chooser
// interface; this is that interface over the shared dialog. Header-only, so the widgets
// library itself does not depend on the image editor's core.
#include "imageeditor/core/FileCommands.h"
#include "widgets/OpenPict.h"

class TZelvoPictureChooser : public TOpenPictureChooser {
public:
    explicit TZelvoPictureChooser(QWidget *Owner) : FOwner(Owner) {}
    bool Execute(const QString &Filter, QString &FileName) override
    {
        TZelvoOpenPictureDialog Dialog(FOwner);
        Dialog.Filter = Filter;
        if (!Dialog.Execute())
            return false;
        FileName = Dialog.FileName;
        return true;
    }

private:
    QWidget *FOwner;
};
