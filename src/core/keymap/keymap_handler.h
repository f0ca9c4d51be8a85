#pragma once

#include "core/keymap/key_binding.h"

#include <QList>

#include <array>
#include <optional>

class PickerFacade;
class QKeyEvent;

// The picker's single-key commands, keyed by virtual-key code and modifier set. Every action
// works through the facade, so the handler never touches widgets itself.
class KeymapHandler
{
public:
    explicit KeymapHandler(PickerFacade &facade);

    // Adds the binding, replacing one with the same key and modifiers in its place.
    void register_binding(int key_code, Modifiers modifiers, std::function<void()> action,
                          const QString &description = QString(), bool needs_image = true);
    bool unregister(int key_code, Modifiers modifiers);
    // True when a binding ran; a failing action is logged and counts as not handled.
    bool handle(const QKeyEvent *event);
    // The same for the picker page with no image tab open: only bindings that need no image run.
    bool handle_without_image(const QKeyEvent *event);
    std::optional<KeyBinding> get_binding(int key_code, Modifiers modifiers) const;
    QList<KeyBinding> get_all_bindings() const;

    // Picks the numbers found in clipboard-like text into the base registers; false when the
    // text was empty, looked like code or held no point.
    bool load_points_from_text(const QString &text);

private:
    bool run(const QKeyEvent *event, bool without_image);
    void register_defaults();
    void pick_digit(int digit);
    void clear_digit(int digit);
    void set_corner_from_cursor(QChar corner);
    void go_to_corner(QChar corner);
    void move_cursor(int dx, int dy);
    void copy_rect(QChar first, QChar second);
    void repick();
    void swap_rectangles();
    void move_list();
    void copy_selection_or_image();

    PickerFacade &m_facade;
    std::array<QList<KeyBinding>, 16> m_slots;
};
