/*
 * Maps key events to picker commands. Bindings sit in 16 lists indexed by the four-bit modifier
 * value, and each list holds at most one binding per virtual-key code. The constructor fills them
 * with the defaults. run converts an event to a virtual-key code, looks it up in the list for its
 * modifiers, skips bindings that need an image when none is open, and calls the action, logging
 * and swallowing std::exception. The actions read and write registers, corners and the clipboard
 * only through the facade and its ColorRegisterManager.
 */
#include "core/keymap/keymap_handler.h"

#include "core/keymap/virtual_keys.h"
#include "core/picker_facade.h"
#include "data/color_register_manager.h"
#include "data/pos_color.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QRegularExpression>

#include <exception>

namespace {

// The row that shows digit d: 1..9 are store indexes 0..8, 0 is store index 9.
int store_index_for_digit(int digit)
{
    return digit == 0 ? 9 : digit - 1;
}

// Any name other than A, S or X reads corner C; set_corner falls back the same way.
QPoint corner(const PickerFacade &facade, QChar name)
{
    switch (name.unicode()) {
    case 'A':
        return facade.getRegA();
    case 'S':
        return facade.getRegS();
    case 'X':
        return facade.getRegX();
    default:
        return facade.getRegC();
    }
}

void set_corner(PickerFacade &facade, QChar name, int x, int y)
{
    switch (name.unicode()) {
    case 'A':
        facade.setRegA(x, y);
        break;
    case 'S':
        facade.setRegS(x, y);
        break;
    case 'X':
        facade.setRegX(x, y);
        break;
    default:
        facade.setRegC(x, y);
        break;
    }
}

} // namespace

KeymapHandler::KeymapHandler(PickerFacade &facade) : m_facade(facade)
{
    register_defaults();
}

void KeymapHandler::register_binding(int key_code, Modifiers modifiers,
                                     std::function<void()> action, const QString &description,
                                     bool needs_image)
{
    // Modifiers masks its value to four bits, so the index always stays inside the 16-element
    // array.
    QList<KeyBinding> &slot = m_slots[size_t(modifiers.value)];
    KeyBinding binding{key_code, modifiers, std::move(action), description, needs_image};
    // Replacing in place keeps the key's position in get_all_bindings and keeps one binding per
    // key and modifier set.
    for (KeyBinding &existing : slot) {
        if (existing.key_code == key_code) {
            existing = std::move(binding);
            return;
        }
    }
    slot.append(std::move(binding));
}

bool KeymapHandler::unregister(int key_code, Modifiers modifiers)
{
    QList<KeyBinding> &slot = m_slots[size_t(modifiers.value)];
    // register_binding never stores two bindings for one key, so removing the first match removes
    // the only one.
    for (qsizetype i = 0; i < slot.size(); ++i) {
        if (slot.at(i).key_code == key_code) {
            slot.removeAt(i);
            return true;
        }
    }
    return false;
}

std::optional<KeyBinding> KeymapHandler::get_binding(int key_code, Modifiers modifiers) const
{
    // Returns a copy, so the action run calls stays valid even if it re-registers its own key.
    for (const KeyBinding &b : m_slots[size_t(modifiers.value)])
        if (b.key_code == key_code)
            return b;
    return std::nullopt;
}

QList<KeyBinding> KeymapHandler::get_all_bindings() const
{
    // Ordered by modifier value (none, Shift, Ctrl, ...), then by registration order within each
    // set.
    QList<KeyBinding> all;
    for (const QList<KeyBinding> &slot : m_slots)
        all += slot;
    return all;
}

bool KeymapHandler::handle(const QKeyEvent *event)
{
    return run(event, false);
}

bool KeymapHandler::handle_without_image(const QKeyEvent *event)
{
    return run(event, true);
}

bool KeymapHandler::run(const QKeyEvent *event, bool without_image)
{
    const int vk = virtual_keys::event_to_vk(event);
    // 0 means the key has no virtual-key code, so no binding can match it.
    if (vk == 0)
        return false;
    const std::optional<KeyBinding> binding =
        get_binding(vk, Modifiers::from_qt(event->modifiers()));
    // A binding with an empty action counts as not handled.
    if (!binding || !binding->action || (without_image && binding->needs_image))
        return false;
    try {
        binding->action();
        return true;
    } catch (const std::exception &e) {
        m_facade.log(LogLevel::Error, QStringLiteral("Keymap action error - %1: %2")
                                          .arg(binding->description, QString::fromUtf8(e.what())));
        return false;
    }
}

void KeymapHandler::register_defaults()
{
    using namespace virtual_keys;
    const Modifiers none(Modifiers::NONE), shift(Modifiers::SHIFT), ctrl(Modifiers::CTRL);

    for (int d = 0; d <= 9; ++d) {
        // 48 + d is the virtual-key code of digit d. event_to_vk gives this same value for the
        // digit row even with Shift held, which the Shift+digit bindings below rely on.
        register_binding(
            48 + d, none, [this, d] { pick_digit(d); }, QStringLiteral("拾取到寄存器 %1").arg(d));
    }
    // Letter keys are registered by their uppercase character code, which equals their virtual-key
    // code.
    for (QChar c : {QChar('A'), QChar('S'), QChar('X'), QChar('C')}) {
        register_binding(
            c.unicode(), none, [this, c] { set_corner_from_cursor(c); },
            QStringLiteral("设置寄存器 ") + c);
    }
    register_binding(
        'F', none, [this] { m_facade.makeScripts(); }, QStringLiteral("生成脚本"));
    register_binding(
        'Z', none, [this] { m_facade.clearAllColorRegisters(); }, QStringLiteral("清除所有寄存器"));
    register_binding(
        'J', none, [this] { m_facade.viewRotateLeft(); }, QStringLiteral("逆时针旋转"));
    register_binding(
        'K', none, [this] { m_facade.viewRotateRight(); }, QStringLiteral("顺时针旋转"));
    // W and Ctrl+V pass needs_image false, so handle_without_image can run them before any image
    // is open.
    register_binding(
        'W', none, [this] { m_facade.reload_pasteboard(); }, QStringLiteral("重新加载剪贴板"),
        false);
    register_binding(
        'D', none, [this] { copy_rect('A', 'S'); }, QStringLiteral("复制 A-S 矩形坐标"));
    register_binding(
        'R', none, [this] { repick(); }, QStringLiteral("重新拾取颜色"));
    register_binding(
        'E', none, [this] { swap_rectangles(); }, QStringLiteral("交换 A-S 和 X-C"));
    register_binding(
        'M', none, [this] { move_list(); }, QStringLiteral("移动颜色点列表"));
    register_binding(
        VK_RETURN, none, [this] { m_facade.pickToNextColorRegister(); },
        QStringLiteral("拾取到下一个寄存器"));

    struct Arrow
    {
        int vk, dx, dy;
        const char *text;
    };
    // Plain and Shift arrows both move one pixel; the Ctrl arrows move ten.
    const Arrow arrows[] = {{VK_UP, 0, -1, "上移"},
                            {VK_DOWN, 0, 1, "下移"},
                            {VK_LEFT, -1, 0, "左移"},
                            {VK_RIGHT, 1, 0, "右移"}};
    for (const Arrow &a : arrows) {
        register_binding(
            a.vk, none, [this, a] { move_cursor(a.dx, a.dy); },
            QString::fromUtf8(a.text) + QStringLiteral(" 1px"));
    }

    for (int d = 0; d <= 9; ++d) {
        register_binding(
            48 + d, shift, [this, d] { clear_digit(d); }, QStringLiteral("清除寄存器 %1").arg(d));
    }
    for (QChar c : {QChar('A'), QChar('S'), QChar('X'), QChar('C')}) {
        register_binding(
            c.unicode(), shift, [this, c] { go_to_corner(c); },
            QStringLiteral("跳转到寄存器 ") + c);
    }
    register_binding(
        'D', shift, [this] { copy_rect('X', 'C'); }, QStringLiteral("复制 X-C 矩形坐标"));
    register_binding(
        'E', shift,
        [this] {
            // Zeroing both corners leaves A and S equal, which copy_selection_or_image treats as
            // no selection.
            m_facade.setRegA(0, 0);
            m_facade.setRegS(0, 0);
        },
        QStringLiteral("清除 A-S 矩形"));
    register_binding(
        'R', shift, [this] { load_points_from_text(m_facade.readPasteboard()); },
        QStringLiteral("从剪贴板加载颜色点"));
    for (const Arrow &a : arrows) {
        register_binding(
            a.vk, shift, [this, a] { move_cursor(a.dx, a.dy); },
            QString::fromUtf8(a.text) + QStringLiteral(" 1px"));
    }

    register_binding(
        'W', ctrl, [this] { m_facade.closeCurrentImageTab(); }, QStringLiteral("关闭当前标签页"));
    register_binding(
        'V', ctrl, [this] { m_facade.reload_pasteboard(); }, QStringLiteral("粘贴图像"), false);
    register_binding(
        'C', ctrl, [this] { copy_selection_or_image(); }, QStringLiteral("复制选区/整图"));
    for (const Arrow &a : arrows) {
        register_binding(
            a.vk, ctrl, [this, a] { move_cursor(a.dx * 10, a.dy * 10); },
            QString::fromUtf8(a.text) + QStringLiteral(" 10px"));
    }
}

void KeymapHandler::pick_digit(int digit)
{
    m_facade.pickToColorRegister(store_index_for_digit(digit));
    m_facade.refresh_registers();
}

void KeymapHandler::clear_digit(int digit)
{
    // Unlike pick_digit, no refresh_registers call follows here.
    m_facade.clearColorRegisterByIndex(store_index_for_digit(digit));
}

void KeymapHandler::set_corner_from_cursor(QChar name)
{
    const QPoint p = m_facade.getCurrentXY();
    set_corner(m_facade, name, p.x(), p.y());
}

void KeymapHandler::go_to_corner(QChar name)
{
    const QPoint p = corner(m_facade, name);
    // A negative coordinate marks a corner as unset; the cursor then stays where it is.
    if (p.x() >= 0 && p.y() >= 0)
        m_facade.move_cursor_to(p.x(), p.y());
}

void KeymapHandler::move_cursor(int dx, int dy)
{
    if (!m_facade.has_image_panel())
        return;
    const QPoint p = m_facade.getCurrentXY();
    // The offset is passed on unclamped; move_cursor_to receives the raw target.
    m_facade.move_cursor_to(p.x() + dx, p.y() + dy);
}

void KeymapHandler::copy_rect(QChar first, QChar second)
{
    const QPoint a = corner(m_facade, first), b = corner(m_facade, second);
    // Example: A at (3, 4) and S at (10, 20) put the text 3, 4, 10, 20 on the clipboard.
    m_facade.writePasteboard(
        QStringLiteral("%1, %2, %3, %4").arg(a.x()).arg(a.y()).arg(b.x()).arg(b.y()));
}

void KeymapHandler::repick()
{
    const PosColor here = m_facade.getCurrentPos();
    if (here.isUndef())
        return;
    ColorRegisterManager &store = m_facade.color_registers();
    // Searches from the highest index, so the last register holding a point is re-picked at the
    // cursor. With no register defined, nothing changes.
    for (int i = store.get_count() - 1; i >= 0; --i) {
        if (!store.get_register(i)->isUndef()) {
            store.pick_to_register(i, here.x, here.y, here.getRGB());
            m_facade.refresh_registers();
            return;
        }
    }
}

void KeymapHandler::swap_rectangles()
{
    const QPoint a = m_facade.getRegA(), s = m_facade.getRegS();
    const QPoint x = m_facade.getRegX(), c = m_facade.getRegC();
    // All four corners are read before any write, so the swap never reads a half-updated corner.
    m_facade.setRegA(x.x(), x.y());
    m_facade.setRegS(c.x(), c.y());
    m_facade.setRegX(a.x(), a.y());
    m_facade.setRegC(s.x(), s.y());
}

void KeymapHandler::move_list()
{
    const PosColor here = m_facade.getCurrentPos();
    if (here.isUndef())
        return;
    ColorRegisterManager &store = m_facade.color_registers();
    // The lowest-index defined register is the anchor. The whole list moves by the offset that
    // puts the anchor on the cursor, and each point keeps its stored colour. Example: anchor (10,
    // 10) and cursor (15, 8) move a point at (20, 30) to (25, 28).
    int anchor = -1;
    for (int i = 0; i < store.get_count(); ++i) {
        if (!store.get_register(i)->isUndef()) {
            anchor = i;
            break;
        }
    }
    if (anchor < 0)
        return;
    const PosColorPtr first = store.get_register(anchor);
    const int dx = here.x - first->x, dy = here.y - first->y;
    for (int i = 0; i < store.get_count(); ++i) {
        const PosColorPtr p = store.get_register(i);
        if (!p->isUndef())
            store.pick_to_register(i, p->x + dx, p->y + dy, p->getRGB());
    }
    m_facade.refresh_registers();
}

bool KeymapHandler::load_points_from_text(const QString &text)
{
    if (text.isEmpty())
        return false;
    // Text containing a loop or function keyword anywhere, even inside a longer word, is taken for
    // a script and rejected.
    for (const char *word : {"while", "for", "repeat", "function"})
        if (text.contains(QLatin1String(word)))
            return false;
    // Matches start only where a run of digits starts and never give digits back, so text of
    // any length is scanned in linear time.
    static const QRegularExpression point(
        QStringLiteral("(?<![0-9])([0-9]++)\\s*+,\\s*+([0-9]++)\\s*+,\\s*+(?:0x)?([0-9A-Fa-f]++)"));
    ColorRegisterManager &store = m_facade.color_registers();
    int found = 0;
    auto it = point.globalMatch(text);
    // Matches fill registers 0, 1, ... in order and stop once every register is used; registers
    // past the last match keep what they held.
    while (it.hasNext() && found < store.get_count()) {
        const QRegularExpressionMatch m = it.next();
        bool ok_x = false, ok_y = false, ok_c = false;
        const int x = m.captured(1).toInt(&ok_x);
        const int y = m.captured(2).toInt(&ok_y);
        // Colours wider than 24 bits keep their low three bytes, as a packed colour would.
        const qulonglong color = m.captured(3).right(6).toULongLong(&ok_c, 16);
        // A number too large for int fails toInt, and that match is skipped without using up a
        // register.
        if (!ok_x || !ok_y || !ok_c)
            continue;
        store.pick_to_register(found, x, y, int(color & 0xFFFFFF));
        ++found;
    }
    if (found > 0)
        m_facade.refresh_registers();
    return found > 0;
}

void KeymapHandler::copy_selection_or_image()
{
    if (!m_facade.has_image_panel())
        return;
    const QImage image = m_facade.current_image();
    if (image.isNull())
        return;
    const QPoint a = m_facade.getRegA(), s = m_facade.getRegS();
    QImage copy = image;
    // A crop needs both corners set and distinct on both axes, and its right and bottom edges are
    // exclusive. Example: A (10, 5) and S (4, 20) copy the 6 by 15 block at (4, 5). Otherwise the
    // whole image is copied.
    if (a.x() >= 0 && a.y() >= 0 && s.x() >= 0 && s.y() >= 0 && a.x() != s.x() && a.y() != s.y()) {
        copy = image.copy(std::min(a.x(), s.x()), std::min(a.y(), s.y()), std::abs(s.x() - a.x()),
                          std::abs(s.y() - a.y()));
    }
    // Without a clipboard the copy is dropped silently.
    if (QGuiApplication::clipboard())
        QGuiApplication::clipboard()->setImage(copy);
}
