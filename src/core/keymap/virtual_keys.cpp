/*
 * Translates Qt key events into Windows virtual-key codes for the keymap. A lazily built pair of
 * hash tables maps Qt key codes to virtual-key codes and back. digit_of finds the digit row by the
 * Qt key first and otherwise by the platform's native key code. As a result, event_to_vk gives 48
 * + d for a digit key whatever Shift or the layout turn it into. Modifiers::from_qt also lives
 * here, folding Qt's modifier flags onto the four keymap bits.
 */
#include "core/keymap/virtual_keys.h"

#include "core/keymap/modifiers.h"

#include <QHash>
#include <QKeyEvent>

#include <utility>

namespace {

struct Tables
{
    QHash<int, int> to_vk;
    QHash<int, int> to_qt;
};

const Tables &tables()
{
    // Built once on first use; the function-local static is initialised thread-safely.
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
        // Qt::Key_0..Key_9 and Key_A..Key_Z carry their ASCII codes, so digits and letters map
        // onto equal virtual-key values.
        for (int d = 0; d <= 9; ++d)
            t.to_vk.insert(Qt::Key_0 + d, 48 + d);
        for (int c = 0; c < 26; ++c)
            t.to_vk.insert(Qt::Key_A + c, 65 + c);
        for (int f = 0; f < 12; ++f)
            t.to_vk.insert(Qt::Key_F1 + f, 112 + f);
        // Return and Enter both map to 13; leaving Return out of the reverse table makes 13 map to
        // Enter regardless of hash iteration order.
        for (auto it = t.to_vk.cbegin(); it != t.to_vk.cend(); ++it)
            if (it.key() != Qt::Key_Return)
                t.to_qt.insert(it.value(), it.key());
        return t;
    }();
    return t;
}

// The digit of a digit-row key by its native code; -1 off the row.
int native_digit(quint32 native_scan_code, quint32 native_virtual_key)
{
#if defined(Q_OS_WIN)
    Q_UNUSED(native_scan_code);
    // VK_0..VK_9 name the keys whatever Shift makes of them.
    if (native_virtual_key >= 0x30 && native_virtual_key <= 0x39)
        return int(native_virtual_key - 0x30);
    return -1;
#elif defined(Q_OS_MACOS)
    Q_UNUSED(native_scan_code);
    // kVK_ANSI_0..kVK_ANSI_9 follow the keyboard's wiring, not the digits' order.
    static const QHash<quint32, int> codes{{0x1D, 0}, {0x12, 1}, {0x13, 2}, {0x14, 3},
                                           {0x15, 4}, {0x17, 5}, {0x16, 6}, {0x1A, 7},
                                           {0x1C, 8}, {0x19, 9}};
    // Any code outside the table gives -1.
    return codes.value(native_virtual_key, -1);
#else
    Q_UNUSED(native_virtual_key);
    // xkb key codes (evdev + 8), as X11 and Wayland report them: 10..18 are 1..9, 19 is 0.
    if (native_scan_code >= 10 && native_scan_code <= 19)
        return int(native_scan_code - 9) % 10;
    return -1;
#endif
}

} // namespace

// Keypad and other Qt modifiers are ignored; only the four keymap bits survive, and the
// constructor masks them again.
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
    // Unknown Qt keys give 0, which run treats as unbound.
    return tables().to_vk.value(qt_key, 0);
}
int vk_to_qt_key(int vk)
{
    return tables().to_qt.value(vk, 0);
}

int digit_of(int qt_key, quint32 native_scan_code, quint32 native_virtual_key)
{
    // Any event whose Qt key is 0-9 counts as a digit, whichever physical key produced it.
    if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9)
        return qt_key - Qt::Key_0;
    return native_digit(native_scan_code, native_virtual_key);
}

int digit_of(const QKeyEvent *event)
{
    return digit_of(event->key(), event->nativeScanCode(), event->nativeVirtualKey());
}

int event_to_vk(const QKeyEvent *event)
{
    const int digit = digit_of(event);
    // Example: Shift+1 reported as Qt::Key_Exclam still yields 49 through the native code, so the
    // Shift+digit bindings fire.
    return digit >= 0 ? 48 + digit : qt_key_to_vk(event->key());
}

} // namespace virtual_keys
