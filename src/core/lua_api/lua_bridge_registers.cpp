/*
 * Builds the register, extra-list and corner (A/S/X/C) methods of `_9cove`. Each method is a
 * lambda that captures the bridge, reads its arguments with the bridge_support helpers, works on
 * the facade or the register store, and wraps the results back for Lua. The methods of
 * add_register_methods that change registers emit update_ui_signal so the rows and markers are
 * redrawn; the extra-list and corner methods emit nothing. The anonymous-namespace helpers turn
 * Lua values into store records and corners into Lua values: whole_number checks integers, and
 * point_record reads one reloadPosColors element.
 */
#include "core/lua_api/bridge_support.h"
#include "core/lua_api/lua_bridge.h"
#include "core/lua_api/pos_color_object.h"
#include "core/picker_facade.h"
#include "data/color_register_manager.h"
#include "data/pos_list.h"

#include <QVariantMap>

using namespace bridge_support;

namespace {

// Accepts only a number that holds a whole value in int range. Strings and booleans are refused
// even though QVariant could convert them, so "3" or true never count as coordinates.
bool whole_number(const QVariant &v, int *out)
{
    if (!v.isValid() || v.typeId() == QMetaType::QString || v.typeId() == QMetaType::Bool)
        return false;
    bool ok = false;
    const double d = v.toDouble(&ok);
    // The round trip through qlonglong drops any fraction: 3.0 gives 3 and passes, 3.5 gives 3 and
    // fails. 2147483648.0 passes the round trip but fails the range check.
    if (!ok || d != static_cast<double>(static_cast<qlonglong>(d)) || d > 2147483647.0 ||
        d < -2147483648.0)
        return false;
    *out = static_cast<int>(d);
    return true;
}

// One element of reloadPosColors as a store record; no value when it cannot be read.
std::optional<QVariantMap> point_record(const QVariant &element)
{
    // Filled by one of three shapes: a point object, a named table {x=, y=, ...} or a positional
    // table {x, y, c}.
    QVariantMap record;
    if (element.canConvert<LuaObjectPtr>()) {
        const auto object =
            std::dynamic_pointer_cast<PosColorObject>(element.value<LuaObjectPtr>());
        if (!object)
            return std::nullopt;
        // By its fields, so an unset point stays unset.
        const PosColor &p = *object->point();
        record = {{QStringLiteral("x"), p.x},
                  {QStringLiteral("y"), p.y},
                  {QStringLiteral("r"), p.r},
                  {QStringLiteral("g"), p.g},
                  {QStringLiteral("b"), p.b}};
        return record;
    }
    if (!element.canConvert<LuaTableRef>())
        return std::nullopt;
    const LuaTableRef table = element.value<LuaTableRef>();
    // The form is chosen by the presence of an `x` key, so {10, 20, x=5} is read by name and its
    // positional entries are ignored.
    const bool by_field = table.contains(QStringLiteral("x"));
    const QVariant xv = by_field ? table.get("x") : table.at(1);
    const QVariant yv = by_field ? table.get("y") : table.at(2);
    int x = 0, y = 0;
    if (!whole_number(xv, &x) || !whole_number(yv, &y))
        return std::nullopt;
    record.insert(QStringLiteral("x"), x);
    record.insert(QStringLiteral("y"), y);
    // When a value `c` is present the record is just x, y and c, and any r/g/b fields are not
    // read.
    const QVariant cv = by_field ? table.get("c") : table.at(3);
    int value = 0;
    if (cv.isValid()) {
        if (!whole_number(cv, &value))
            return std::nullopt;
        record.insert(QStringLiteral("c"), value);
        return record;
    }
    // Without `c`, only the named form adds channels; a positional {10, 20} yields a record with
    // only x and y.
    if (by_field) {
        for (const char *channel : {"r", "g", "b"}) {
            const QVariant v = table.get(channel);
            // A missing channel is left out of the record, but a present non-integer one rejects
            // the whole element.
            if (!v.isValid())
                continue;
            if (!whole_number(v, &value))
                return std::nullopt;
            record.insert(QString::fromLatin1(channel), value);
        }
    }
    return record;
}

// Corners of the position list become plain {x=, y=} tables, not point objects.
QVariant corner_table(const RegionPoint &p)
{
    return QVariantMap{{QStringLiteral("x"), p.x}, {QStringLiteral("y"), p.y}};
}

// Facade corners become point objects whose three colour channels are all -1.
QVariant corner_point(const QPoint &p)
{
    return PosColorObject::wrap(PosColor(p.x(), p.y(), -1, -1, -1));
}

} // namespace

// Every lambda captures `this`, so the methods are bound to this bridge's facade and store.
void LuaBridge::add_register_methods()
{
    def("pickToColorRegister", [this](LuaArgs &a) {
        m_facade->pickToColorRegister(int_arg(a, 0));
        Q_EMIT update_ui_signal();
        return QVariantList{};
    });
    def("pickToNextColorRegister", [this](LuaArgs &) {
        // The facade decides which register is next, and its index is handed back to Lua.
        const int index = m_facade->pickToNextColorRegister();
        Q_EMIT update_ui_signal();
        return QVariantList{index};
    });
    def("pickToExtraColorRegister", [this](LuaArgs &) {
        const int index = m_facade->pickToExtraColorRegister();
        Q_EMIT update_ui_signal();
        return QVariantList{index};
    });
    def("clearColorRegisterByIndex", [this](LuaArgs &a) {
        m_facade->clearColorRegisterByIndex(int_arg(a, 0));
        Q_EMIT update_ui_signal();
        return QVariantList{};
    });
    def("clearAllColorRegisters", [this](LuaArgs &) {
        m_facade->clearAllColorRegisters();
        Q_EMIT update_ui_signal();
        return QVariantList{};
    });
    def("clearLastPick", [this](LuaArgs &) {
        // Scans from the highest index down and clears only the first defined register. With
        // registers 0, 1 and 4 set, only 4 is cleared; with none set, nothing changes, but the
        // redraw is still requested.
        for (int i = store().get_count() - 1; i >= 0; --i) {
            if (!store().get_register(i)->isUndef()) {
                store().clear_register(i);
                break;
            }
        }
        Q_EMIT update_ui_signal();
        return QVariantList{};
    });
    def("readColorRegister", [this](LuaArgs &a) {
        return QVariantList{PosColorObject::wrap(store().get_register(int_arg(a, 0)))};
    });
    def("writeColorRegister", [this](LuaArgs &a) {
        const int index = int_arg(a, 0);
        const int x = int_arg(a, 1), y = int_arg(a, 2), c = int_arg(a, 3);
        // An index outside 0..get_count()-1 is ignored without an error and without a redraw.
        if (index >= 0 && index < store().get_count()) {
            store().pick_to_register(index, x, y, c);
            Q_EMIT update_ui_signal();
        }
        return QVariantList{};
    });
    def("getPosList", [this](LuaArgs &) {
        const PosList list = m_facade->getPosList();
        LuaTableData table;
        for (qsizetype i = 0; i < list.size(); ++i)
            table.entries.append({qlonglong(i + 1), PosColorObject::wrap(list.at(i))});
        // Besides the array part, the same table carries the four corners under the lowercase keys
        // a, s, x and c.
        table.entries.append({QStringLiteral("a"), corner_table(list.a)});
        table.entries.append({QStringLiteral("s"), corner_table(list.s)});
        table.entries.append({QStringLiteral("x"), corner_table(list.x)});
        table.entries.append({QStringLiteral("c"), corner_table(list.c)});
        return QVariantList{QVariant::fromValue(table)};
    });
    def("getRawPosList",
        [this](LuaArgs &) { return QVariantList{point_array(store().get_raw_list())}; });
    def("reloadPosColors", [this](LuaArgs &a) {
        // Every element is read before the store is touched, so a bad element loses nothing.
        QList<QVariantMap> records;
        try {
            // A non-table argument returns false before the store is touched.
            if (!a.is_table(0))
                return QVariantList{false};
            const LuaTableRef array = a.table(0);
            // Reads consecutive indexes from 1 up to the first missing one, so {p1, p2, nil, p4}
            // loads only p1 and p2.
            for (int i = 1;; ++i) {
                const QVariant element = array.at(i);
                if (!element.isValid())
                    break;
                const auto record = point_record(element);
                if (!record)
                    return QVariantList{false};
                records.append(*record);
            }
        } catch (const std::exception &) {
            return QVariantList{false};
        }
        // The store's own success flag is returned; the redraw is requested whether it succeeded
        // or not.
        const bool ok = store().reload_pos_colors(records);
        Q_EMIT update_ui_signal();
        return QVariantList{ok};
    });
    def("repickColor", [this](LuaArgs &) {
        // Without an image panel there are no pixels to read, so nothing changes and no redraw is
        // requested.
        if (!m_facade->has_image_panel())
            return QVariantList{};
        for (int i = 0; i < store().get_count(); ++i) {
            const PosColorPtr p = store().get_register(i);
            // Each defined register keeps its position and takes the colour now under it in the
            // image.
            if (!p->isUndef())
                p->setRGB(m_facade->getColor(p->x, p->y).getRGB());
        }
        Q_EMIT update_ui_signal();
        return QVariantList{};
    });
    def("movePosList", [this](LuaArgs &) {
        QList<PosColorPtr> &extras = store().extra_registers();
        for (int i = 0; i < store().get_count(); ++i) {
            const PosColorPtr p = store().get_register(i);
            if (!p->isUndef())
                extras.append(std::make_shared<PosColor>(p->clone()));
        }
        // Clearing happens in a second pass, after every defined register has been copied.
        for (int i = 0; i < store().get_count(); ++i)
            store().clear_register(i);
        Q_EMIT update_ui_signal();
        return QVariantList{};
    });
    def("setTextToRegister", [this](LuaArgs &a) {
        store().set_register_text(int_arg(a, 0), text_arg(a, 1));
        Q_EMIT update_ui_signal();
        return QVariantList{};
    });
    def("getTextWithRegister",
        [this](LuaArgs &a) { return QVariantList{store().get_register_text(int_arg(a, 0))}; });
    def("setColorToRegister", [this](LuaArgs &a) {
        const int index = int_arg(a, 0);
        // Only the low 24 bits are kept: 0x12345678 becomes 0x345678 and -1 becomes 0xFFFFFF.
        const int color = int_arg(a, 1) & 0xFFFFFF;
        // An out-of-range index changes nothing, but the redraw signal is still emitted below.
        if (index >= 0 && index < store().get_count()) {
            store().set_color_label(index, color);
            m_facade->show_color_label(index, color);
        }
        Q_EMIT update_ui_signal();
        return QVariantList{};
    });
    // Makes the same function callable under a second name.
    alias("setColorLabelColor", "setColorToRegister");
    def("clearColorLabel", [this](LuaArgs &a) {
        const int index = int_arg(a, 0);
        if (index >= 0 && index < store().get_count()) {
            store().clear_color_label(index);
            m_facade->show_color_label(index, std::nullopt);
        }
        Q_EMIT update_ui_signal();
        return QVariantList{};
    });
    alias("clearColorLabelColor", "clearColorLabel");
}

void LuaBridge::add_extra_and_region_methods()
{
    def("getExtraColorList",
        [this](LuaArgs &) { return QVariantList{point_array(store().get_extra_list())}; });
    // Empties the extras list directly, with no redraw signal.
    def("clearExtraColorList", [this](LuaArgs &) {
        store().extra_registers().clear();
        return QVariantList{};
    });
    alias("clearAllExtraColorRegisters", "clearExtraColorList");
    def("getExtraColorRegistersCount",
        [this](LuaArgs &) { return QVariantList{int(store().extra_registers().size())}; });
    def("setExtraPosColorsRegisterText", [this](LuaArgs &a) {
        const int i = int_arg(a, 0);
        const QString text = text_arg(a, 1);
        const QList<PosColorPtr> &extras = store().extra_registers();
        // An out-of-range index is ignored; a valid one updates the stored object first and then
        // passes the text to the facade.
        if (i >= 0 && i < extras.size()) {
            extras[i]->text = text;
            m_facade->setExtraPosColorsRegisterText(i, text);
        }
        return QVariantList{};
    });
    def("getExtraPosColorsRegisterText", [this](LuaArgs &a) {
        const int i = int_arg(a, 0);
        const QList<PosColorPtr> &extras = store().extra_registers();
        // An out-of-range index reads as an empty string.
        return QVariantList{i >= 0 && i < extras.size() ? extras[i]->text : QString()};
    });

    using Setter = void (PickerFacade::*)(int, int);
    using Getter = QPoint (PickerFacade::*)() const;
    // Pairs each corner letter with its facade setter and getter, so the loop below builds all
    // four corner families from one template.
    struct Corner
    {
        const char *letter;
        Setter set;
        Getter get;
    };
    const Corner corners[] = {{"A", &PickerFacade::setRegA, &PickerFacade::getRegA},
                              {"S", &PickerFacade::setRegS, &PickerFacade::getRegS},
                              {"X", &PickerFacade::setRegX, &PickerFacade::getRegX},
                              {"C", &PickerFacade::setRegC, &PickerFacade::getRegC}};
    // For "A" this defines setRegA, the alias setPosAXY, getRegA (the bare coordinates) and
    // getPosA (a point object).
    for (const Corner &corner : corners) {
        const QByteArray letter(corner.letter);
        const QByteArray set_name = "setReg" + letter;
        def(set_name.constData(), [this, set = corner.set](LuaArgs &a) {
            (m_facade->*set)(int_arg(a, 0), int_arg(a, 1));
            return QVariantList{};
        });
        alias(("setPos" + letter + "XY").constData(), set_name.constData());
        def(("getReg" + letter).constData(),
            [this, get = corner.get](LuaArgs &) { return xy((m_facade->*get)()); });
        def(("getPos" + letter).constData(), [this, get = corner.get](LuaArgs &) {
            return QVariantList{corner_point((m_facade->*get)())};
        });
    }
    // All four corners at once, as point objects under lowercase keys.
    def("getPosASXC", [this](LuaArgs &) {
        return QVariantList{QVariantMap{{QStringLiteral("a"), corner_point(m_facade->getRegA())},
                                        {QStringLiteral("s"), corner_point(m_facade->getRegS())},
                                        {QStringLiteral("x"), corner_point(m_facade->getRegX())},
                                        {QStringLiteral("c"), corner_point(m_facade->getRegC())}}};
    });
    def("isASRectShow", [this](LuaArgs &) {
        const QPoint a = m_facade->getRegA(), s = m_facade->getRegS();
        // True only when both A and S have non-negative coordinates; A at (-1, 5) gives false.
        return QVariantList{a.x() >= 0 && a.y() >= 0 && s.x() >= 0 && s.y() >= 0};
    });
}
