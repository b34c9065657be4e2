#pragma once
// The real object-properties dialog for a test: shown without a nested event loop, worked by the
// test's script with mouse and keys, and answered with what the dialog ended with.
#include "document/frame/ObjectPropertiesDialog.h"
#include "document/objects/AttribFormState.h"
#include "editor/AttribForm.h"

#include <QString>
#include <QTest>

#include <functional>

class TShownPropertiesDialog : public TObjectPropertiesDialog {
public:
    bool Execute(TAttribFormState &state) override
    {
        TAttribForm form(state);
        form.ChoosePicture = [this](const QString &, const QString &, bool &confirmed) {
            confirmed = !Picture.isEmpty();
            return Picture;
        };
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            return false;
        if (Script)
            Script(form);
        return form.result() == QDialog::Accepted;
    }
    // What the test does in the dialog, OK or Cancel included.
    std::function<void(TAttribForm &)> Script;
    // The picture the dialog's picture choice gets; empty: the choice is cancelled.
    QString Picture;
};
