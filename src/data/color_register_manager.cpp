/*
 * Holds the base registers in a vector sized once at construction, and the extras in a list that
 * append_limited caps by dropping the oldest. Dropping the oldest moves every later extra's index
 * down by one. Methods that take an index quietly ignore indices outside the range they handle.
 * m_last_pick records the index written by the latest pick so clear_last_pick can undo it. The
 * marks and the master switch only filter get_visible_list.
 */
#include "data/color_register_manager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

PosColorPtr make_point(int x, int y, int color)
{
    return std::make_shared<PosColor>(PosColor::from_xy_rgb(x, y, color));
}

// Accepts whole numbers within int range, including whole doubles as Lua numbers arrive.
bool read_int(const QVariantMap &record, const QString &key, int &out)
{
    // A missing key is a failure, and out is left untouched.
    const auto it = record.constFind(key);
    if (it == record.constEnd()) {
        return false;
    }
    bool ok = false;
    // Any value convertible to a number is accepted if it is whole and fits an int. 3.0 gives 3,
    // while 3.5, NaN and 3e10 are refused.
    const double d = it->toDouble(&ok);
    if (!ok || !std::isfinite(d) || d != std::trunc(d) ||
        d < double(std::numeric_limits<int>::min()) ||
        d > double(std::numeric_limits<int>::max())) {
        return false;
    }
    out = static_cast<int>(d);
    return true;
}

} // namespace

ColorRegisterManager::ColorRegisterManager(int count)
{
    // A negative count gives no base registers. Every mark starts visible.
    const int n = std::max(0, count);
    m_base.reserve(n);
    for (int i = 0; i < n; ++i) {
        m_base.push_back(std::make_shared<PosColor>());
    }
    m_marks.assign(n, true);
}

bool ColorRegisterManager::is_extra(int index) const
{
    return index >= get_count() && index < get_total_count();
}

PosColorPtr ColorRegisterManager::get_register(int index) const
{
    if (is_base(index)) {
        return m_base[index];
    }
    if (is_extra(index) && m_extras[index - get_count()]) {
        return m_extras[index - get_count()];
    }
    // The fresh point is not stored, so edits made through it reach no register.
    return std::make_shared<PosColor>();
}

void ColorRegisterManager::set_register(int index, const PosColor &point)
{
    set_register(index, std::make_shared<PosColor>(point));
}

void ColorRegisterManager::set_register(int index, PosColorPtr point)
{
    if (!is_base(index)) {
        return;
    }
    // A null pointer stores an undefined point, which keeps base entries non-null for the
    // dereferences in the text and label methods.
    m_base[index] = point ? std::move(point) : std::make_shared<PosColor>();
}

void ColorRegisterManager::pick_to_register(int index, int x, int y, int color)
{
    if (!is_base(index)) {
        return;
    }
    // The pointer is replaced, not the point's fields, so a point handed out earlier keeps its old
    // values and is no longer the register.
    m_base[index] = make_point(x, y, color);
    m_last_pick = index;
}

int ColorRegisterManager::pick_to_next(int x, int y, int color)
{
    auto point = make_point(x, y, color);
    for (int i = 0; i < get_count(); ++i) {
        // The lowest free base register wins. With 10 registers where 0 to 2 are set, the pick
        // goes to register 3.
        if (!m_base[i] || m_base[i]->isUndef()) {
            m_base[i] = std::move(point);
            m_last_pick = i;
            return i;
        }
    }
    // With every base register defined, the pick becomes the newest extra. At the limit, the total
    // stays at count plus 1000, so the answer stays count plus 999.
    append_limited(std::move(point));
    m_last_pick = get_total_count() - 1;
    return m_last_pick;
}

void ColorRegisterManager::append_limited(PosColorPtr point)
{
    // Removing the first extra keeps the list at the limit and shifts every other extra's index
    // down by one.
    if (m_extras.size() >= MAX_EXTRA_REGISTERS) {
        m_extras.removeFirst();
    }
    m_extras.append(std::move(point));
}

int ColorRegisterManager::add_extra(const PosColor &point)
{
    return add_extra(std::make_shared<PosColor>(point));
}

int ColorRegisterManager::add_extra(PosColorPtr point)
{
    if (!point) {
        return -1;
    }
    append_limited(std::move(point));
    return get_total_count() - 1;
}

void ColorRegisterManager::clear_register(int index)
{
    if (is_base(index)) {
        // A base register keeps its slot and becomes undefined. An extra is removed, so the extras
        // after it shift down by one.
        m_base[index] = std::make_shared<PosColor>();
    } else if (is_extra(index)) {
        m_extras.removeAt(index - get_count());
    }
}

void ColorRegisterManager::clear_last_pick()
{
    if (m_last_pick < 0) {
        return;
    }
    clear_register(m_last_pick);
    // The reset makes a second call do nothing.
    m_last_pick = -1;
}

void ColorRegisterManager::clear_all()
{
    for (auto &p : m_base) {
        p = std::make_shared<PosColor>();
    }
    m_extras.clear();
    m_last_pick = -1;
}

QList<PosColorPtr> ColorRegisterManager::get_raw_list() const
{
    QList<PosColorPtr> list;
    list.reserve(get_total_count());
    // Base registers come first, in order, including undefined ones, so list positions match
    // register indices.
    list.append(QList<PosColorPtr>(m_base.cbegin(), m_base.cend()));
    list.append(m_extras);
    return list;
}

QList<PosColorPtr> ColorRegisterManager::get_valid_list() const
{
    QList<PosColorPtr> list;
    for (const auto &p : m_base) {
        // Undefined base registers are skipped. Extras are kept whenever they are non-null.
        if (p && !p->isUndef()) {
            list.append(p);
        }
    }
    for (const auto &p : m_extras) {
        if (p) {
            list.append(p);
        }
    }
    return list;
}

bool ColorRegisterManager::reload_pos_colors(const QList<QVariantMap> &records)
{
    // The store is cleared first, so a failure part way leaves only the records read before it.
    clear_all();
    const QString kx = QStringLiteral("x"), ky = QStringLiteral("y"), kc = QStringLiteral("c");
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QVariantMap &rec = records[i];
        int x = 0, y = 0;
        if (!read_int(rec, kx, x) || !read_int(rec, ky, y)) {
            return false;
        }
        PosColorPtr point;
        // A "c" value wins, and any "r", "g" or "b" is then ignored.
        if (rec.contains(kc)) {
            int c = 0;
            if (!read_int(rec, kc, c)) {
                return false;
            }
            point = make_point(x, y, c);
        } else {
            // Missing channels become 0 rather than -1.
            int ch[3] = {0, 0, 0};
            const QString keys[3] = {QStringLiteral("r"), QStringLiteral("g"), QStringLiteral("b")};
            for (int k = 0; k < 3; ++k) {
                if (rec.contains(keys[k]) && !read_int(rec, keys[k], ch[k])) {
                    return false;
                }
            }
            point = std::make_shared<PosColor>(x, y, ch[0], ch[1], ch[2]);
        }
        // Record i fills base register i. Records beyond the base count go straight onto the
        // extras, outside append_limited's cap.
        if (i < get_count()) {
            m_base[i] = std::move(point);
        } else {
            m_extras.append(std::move(point));
        }
    }
    return true;
}

void ColorRegisterManager::move_pos_list(int dx, int dy)
{
    for (const auto &p : m_base) {
        if (p && !p->isUndef()) {
            // Undefined base points are left alone, because shifting their -1 coordinates would
            // make them look defined. The shift edits the shared points in place, so points handed
            // out earlier move too.
            p->setXY(p->x + dx, p->y + dy);
        }
    }
    for (const auto &p : m_extras) {
        if (p) {
            p->setXY(p->x + dx, p->y + dy);
        }
    }
}

bool ColorRegisterManager::toggle_mark_master()
{
    m_mark_master = !m_mark_master;
    return m_mark_master;
}

bool ColorRegisterManager::is_mark_visible(int index) const
{
    // Extras and out-of-range indices have no mark and always count as visible.
    return is_base(index) ? m_marks[index] : true;
}

void ColorRegisterManager::set_mark_visible(int index, bool on)
{
    if (is_base(index)) {
        m_marks[index] = on;
    }
}

QList<PosColorPtr> ColorRegisterManager::get_visible_list() const
{
    QList<PosColorPtr> list;
    if (!m_mark_master) {
        return list;
    }
    for (int i = 0; i < get_count(); ++i) {
        if (m_marks[i] && m_base[i] && !m_base[i]->isUndef()) {
            list.append(m_base[i]);
        }
    }
    for (const auto &p : m_extras) {
        if (p) {
            list.append(p);
        }
    }
    return list;
}

void ColorRegisterManager::set_register_text(int index, const QString &text)
{
    if (is_base(index)) {
        m_base[index]->text = text;
    }
}

QString ColorRegisterManager::get_register_text(int index) const
{
    return is_base(index) ? m_base[index]->text : QString();
}

void ColorRegisterManager::set_color_label(int index, int color)
{
    if (is_base(index)) {
        m_base[index]->label_color = color;
    }
}

void ColorRegisterManager::clear_color_label(int index)
{
    if (is_base(index)) {
        m_base[index]->label_color.reset();
    }
}

std::optional<int> ColorRegisterManager::get_color_label(int index) const
{
    // Indices outside the base registers answer no label.
    return is_base(index) ? m_base[index]->label_color : std::nullopt;
}
