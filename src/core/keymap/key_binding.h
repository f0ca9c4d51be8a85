#pragma once

#include "core/keymap/modifiers.h"

#include <QString>

#include <functional>

struct KeyBinding
{
    int key_code = 0;
    Modifiers modifiers;
    std::function<void()> action;
    QString description;
    // False for the few commands that make sense before any image is open (the clipboard ones).
    bool needs_image = true;
};
