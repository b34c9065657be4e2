#pragma once
// The template wizard dialog. Its pages, description reader and generator come with their
// own work; for now the dialog only carries the partition box its caller fills and ends
// as cancelled without showing itself.
#include <QDialog>

class QComboBox;

class TFormWizardQv : public QDialog {
    Q_OBJECT
public:
    explicit TFormWizardQv(QWidget *owner = nullptr);

    // Returns the modal result: 1 (OK) with path set to the generated design, or 2 (Cancel).
    int ExecuteWizard(QString &path);

    QComboBox *ComboBoxSection = nullptr;   // partitions, filled by the caller
};
