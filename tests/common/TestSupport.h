#pragma once
// Small helpers shared by the test executables.
#include <QString>
#include <QTemporaryDir>

// A fresh temporary folder for one test; its path ends with '/'.
class TTempFolder {
public:
    TTempFolder();
    QString Path() const;              // with trailing '/'
    QString File(const QString &name) const;
    bool Write(const QString &name, const QByteArray &bytes) const;
    QByteArray Read(const QString &name) const;

private:
    QTemporaryDir FDir;
};
