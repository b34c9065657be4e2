#pragma once
// The error a picture reader raises for a file it cannot take as a picture.
#include <QString>
#include <stdexcept>

class EInvalidGraphic : public std::runtime_error {
public:
    explicit EInvalidGraphic(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromStdString(what()); }
};
