#include "core/keymap/virtual_keys.h"

#include "core/keymap/modifiers.h"

#include <QHash>

#include <utility>

namespace {

struct Tables
{
    QHash<int, int> to_vk;
    QHash<int, int> to_qt;
};

const Tables &tables()
{
    static const Tables t = [] {
        Tables t;
        const std::pair<int, int> fixed[] = {
            {Qt::Key_Backspace, 8},      {Qt::Key_Tab, 9},           {Qt::Key_Enter, 13},
            {Qt::Key_Return, 13},        {Qt::Key_Shift, 16},        {Qt::Key_Control, 17},
            {Qt::Key_Alt, 18},           {Qt::Key_Pause, 19},        {Qt::Key_CapsLock, 20},
            {Qt::Key_Escape, 27},        {Qt::Key_Space, 32},        {Qt::Key_PageUp, 33},
            {Qt::Key_PageDown, 34},      {Qt::Key_End, 35},          {Qt::Key_Home, 36},
            {Qt::Key_Left, 37},          {Qt::Key_Up, 38},           {Qt::Key_Right, 39},
            {Qt::Key_Down, 40},          {Qt::Key_Insert, 45},       {Qt::Key_Delete, 46},
            {Qt::Key_Semicolon, 186},    {Qt::Key_Equal, 187},       {Qt::Key_Comma, 188},
            {Qt::Key_Minus, 189},        {Qt::Key_Period, 190},      {Qt::Key_Slash, 191},
            {Qt::Key_QuoteLeft, 192},    {Qt::Key_BracketLeft, 219}, {Qt::Key_Backslash, 220},
            {Qt::Key_BracketRight, 221}, {Qt::Key_Apostrophe, 222},
        };
        for (const auto &[qt, vk] : fixed)
            t.to_vk.insert(qt, vk);
        for (int d = 0; d <= 9; ++d)
            t.to_vk.insert(Qt::Key_0 + d, 48 + d);
        for (int c = 0; c < 26; ++c)
            t.to_vk.insert(Qt::Key_A + c, 65 + c);
        for (int f = 0; f < 12; ++f)
            t.to_vk.insert(Qt::Key_F1 + f, 112 + f);
        for (auto it = t.to_vk.cbegin(); it != t.to_vk.cend(); ++it)
            if (it.key() != Qt::Key_Return)
                t.to_qt.insert(it.value(), it.key());
        return t;
    }();
    return t;
}

} // namespace

Modifiers Modifiers::from_qt(Qt::KeyboardModifiers modifiers)
{
    int flags = NONE;
    if (modifiers & Qt::ShiftModifier)
        flags |= SHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= CTRL;
    if (modifiers & Qt::AltModifier)
        flags |= ALT;
    if (modifiers & Qt::MetaModifier)
        flags |= META;
    return Modifiers(flags);
}

namespace virtual_keys {

int qt_key_to_vk(int qt_key)
{
    return tables().to_vk.value(qt_key, 0);
}
int vk_to_qt_key(int vk)
{
    return tables().to_qt.value(vk, 0);
}

} // namespace virtual_keys
