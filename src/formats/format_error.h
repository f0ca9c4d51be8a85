#pragma once

#include <QString>

#include <stdexcept>

// Thrown by a maker whose input or settings cannot be turned into code; generation turns it into
// the rule's "Error: " text and goes on with the next rule.
class FormatError : public std::runtime_error
{
public:
    explicit FormatError(const QString &message) : std::runtime_error(message.toStdString()) {}
};
