/*
 * The combo box exists from construction on, so callers can fill it before ExecuteWizard, which
 * clears path and returns 2.
 */
#include "exchange/FormWizardQv.h"

#include <QComboBox>
#include <QVBoxLayout>

TFormWizardQv::TFormWizardQv(QWidget *owner) : QDialog(owner)
{
    ComboBoxSection = new QComboBox(this);
    ComboBoxSection->setObjectName(QStringLiteral("ComboBoxSection"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ComboBoxSection);
}

int TFormWizardQv::ExecuteWizard(QString &path)
{
    constexpr int mrCancel = 2;
    path.clear();
    return mrCancel;
}
