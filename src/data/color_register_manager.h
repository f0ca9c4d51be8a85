#pragma once

#include "data/pos_color.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <vector>

// The store of picked points: `count` numbered base registers, then extra registers that take
// the picks once the base ones are full. Index i < count is base register i, count + k is
// extra k. The stored points are shared with callers: a point obtained from the store (directly
// or in one of the lists) is the register itself. No signals: callers refresh the views.
class ColorRegisterManager
{
public:
    static constexpr int MAX_EXTRA_REGISTERS = 1000;
    static constexpr int DEFAULT_COUNT = 10;

    explicit ColorRegisterManager(int count = DEFAULT_COUNT);

    // The stored point, or a fresh undefined one (not stored) for any other index.
    PosColorPtr get_register(int index) const;
    // Base registers only; a null point stores an undefined one.
    void set_register(int index, const PosColor &point);
    void set_register(int index, PosColorPtr point);

    // Stores a new point in a base register and makes it the last pick.
    void pick_to_register(int index, int x, int y, int color);
    // Lowest undefined base register, else a new extra (dropping the oldest at the limit).
    int pick_to_next(int x, int y, int color);
    // Appends under the same limit as pick_to_next; returns the index used (-1 for a null point).
    int add_extra(const PosColor &point);
    int add_extra(PosColorPtr point);

    // The extra list itself, for in-place edits; appends made here are not limited.
    QList<PosColorPtr> &extra_registers() { return m_extras; }
    const QList<PosColorPtr> &extra_registers() const { return m_extras; }

    void clear_register(int index);
    void clear_last_pick();
    void clear_all();
    int last_pick() const { return m_last_pick; }

    QList<PosColorPtr> get_raw_list() const;
    QList<PosColorPtr> get_valid_list() const;
    QList<PosColorPtr> get_extra_list() const { return m_extras; }
    int get_count() const { return static_cast<int>(m_base.size()); }
    int get_total_count() const { return get_count() + static_cast<int>(m_extras.size()); }
    int get_valid_count() const { return static_cast<int>(get_valid_list().size()); }

    // Records carry integer "x" and "y" and either "c" or any of "r", "g", "b" (missing ones
    // count as 0). Answers false at the first record lacking a usable x or y (or holding a
    // non-integer colour); the store is then left cleared with the records before it.
    bool reload_pos_colors(const QList<QVariantMap> &records);

    // Shifts every defined base register and every extra.
    void move_pos_list(int dx, int dy);

    bool mark_master() const { return m_mark_master; }
    void set_mark_master(bool on) { m_mark_master = on; }
    bool toggle_mark_master();
    void toggle_all_marks() { m_mark_master = !m_mark_master; }
    bool is_mark_visible(int index) const;
    void set_mark_visible(int index, bool on);
    // Empty while the master switch is off; else marked defined base registers, then all extras.
    QList<PosColorPtr> get_visible_list() const;

    void set_register_text(int index, const QString &text);
    QString get_register_text(int index) const;
    void set_color_label(int index, int color);
    void clear_color_label(int index);
    std::optional<int> get_color_label(int index) const;

private:
    bool is_base(int index) const { return index >= 0 && index < get_count(); }
    bool is_extra(int index) const;
    void append_limited(PosColorPtr point);

    std::vector<PosColorPtr> m_base;
    QList<PosColorPtr> m_extras;
    std::vector<bool> m_marks;
    int m_last_pick = -1;
    bool m_mark_master = false;
};
