/*
 * Collects the picker's script API as named host functions and shows them to Lua as one object.
 * The constructor fills m_methods group by group through def and alias; each function reads its
 * arguments with the bridge_support helpers and forwards to the PickerFacade. lua_object copies
 * that list into a LuaDynamicObject on its first call and keeps it, so Lua does not see a def made
 * after that. attach hands the object and the global functions to a runtime and then loads the
 * callbacks into it. Most methods answer an empty list, which Lua sees as no results.
 */
#include "core/lua_api/lua_bridge.h"

#include "core/lua/lua_script_runtime.h"
#include "core/lua_api/bridge_support.h"
#include "core/lua_api/lua_callback_manager.h"
#include "core/lua_api/lua_global_functions.h"
#include "core/lua_api/pos_color_object.h"
#include "core/picker_facade.h"
#include "data/color_register_manager.h"
#include "data/pos_color.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QRect>

#include <algorithm>
#include <limits>

using namespace bridge_support;

LuaBridge::LuaBridge(PickerFacade *facade, QObject *parent) : QObject(parent), m_facade(facade)
{
    // Group order matters for aliases. alias copies whatever function is registered under the
    // existing name when it runs, so it must come after that def; an unknown name gets an empty
    // function.
    add_dialog_methods();
    add_image_methods();
    add_register_methods();
    add_extra_and_region_methods();
    add_system_methods();
}

LuaBridge::~LuaBridge() = default;

void LuaBridge::def(const char *name, LuaHostFunction fn)
{
    // Names are not checked for repeats; lua_method answers the first one registered.
    m_methods.append({QByteArray(name), std::move(fn)});
}

void LuaBridge::alias(const char *name, const char *existing)
{
    def(name, lua_method(existing));
}

LuaHostFunction LuaBridge::lua_method(const QByteArray &name) const
{
    for (const auto &[method_name, fn] : m_methods) {
        if (method_name == name)
            return fn;
    }
    return {};
}

ColorRegisterManager &LuaBridge::store() const
{
    return m_facade->color_registers();
}

LuaObjectPtr LuaBridge::lua_object()
{
    // The object is built once, so every runtime attached to this bridge gets the same object.
    if (!m_object) {
        auto object = std::make_shared<LuaDynamicObject>(QByteArrayLiteral("9cove"));
        for (const auto &[name, fn] : m_methods)
            object->add_method(name, fn);
        m_object = object;
    }
    return m_object;
}

void LuaBridge::attach(LuaScriptRuntime &runtime, LuaCallbackManager &callbacks)
{
    // The method object and the global functions are set on the runtime before any callback script
    // is loaded into its Lua state.
    runtime.set_bridge(lua_object(), LuaGlobalFunctions(this).functions());
    callbacks.load_callbacks(runtime.lua(), runtime.scripts_dir());
}

QString LuaBridge::join_values(LuaArgs &args)
{
    return args.joined();
}

void LuaBridge::add_dialog_methods()
{
    using Kind = PickerFacade::MessageKind;
    def("showMessageDialog", [this](LuaArgs &a) {
        Q_EMIT show_message_signal(text_arg(a, 0), text_arg(a, 1));
        return QVariantList{};
    });
    def("showConfirmDialog", [this](LuaArgs &a) {
        return QVariantList{m_facade->show_confirm(text_arg(a, 0), text_arg(a, 1))};
    });
    def("showInputDialog", [this](LuaArgs &a) {
        const auto text = m_facade->show_input(text_arg(a, 0), text_arg(a, 1), text_arg(a, 2));
        return QVariantList{text ? QVariant(*text) : QVariant()};
    });
    // box makes one handler per kind. Argument 0 is the message; argument 1 is an optional title,
    // and the kind's default title is used when it is missing or nil. alertErr below always uses
    // the title "Error" and ignores argument 1.
    const auto box = [this](Kind kind, const QString &default_title) {
        return [this, kind, default_title](LuaArgs &a) {
            m_facade->show_message_box(kind, text_arg(a, 1, default_title), text_arg(a, 0));
            return QVariantList{};
        };
    };
    def("alert", box(Kind::Information, QStringLiteral("Alert")));
    def("alertInfo", box(Kind::Information, QStringLiteral("Information")));
    def("alertWarn", box(Kind::Warning, QStringLiteral("Warning")));
    def("alertError", box(Kind::Critical, QStringLiteral("Error")));
    def("alertErr", [this](LuaArgs &a) {
        m_facade->show_message_box(Kind::Critical, QStringLiteral("Error"), text_arg(a, 0));
        return QVariantList{};
    });
    def("alertShowImageData", [this](LuaArgs &a) {
        // Any argument that is not a string gives empty data, so fromData answers a null image,
        // which is passed on unscaled. A decoded image is stretched to 400 by 400 whatever its
        // aspect ratio.
        const QByteArray data = a.type(0) == LUA_TSTRING ? a.to_bytes(0) : QByteArray();
        QImage image = QImage::fromData(data);
        if (!image.isNull())
            image = image.scaled(400, 400, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_facade->show_image_box(text_arg(a, 1, QStringLiteral("图像")), image);
        return QVariantList{};
    });
}

void LuaBridge::add_image_methods()
{
    // The position comes back as two results, x then y.
    def("getCurrentXY", [this](LuaArgs &) { return xy(m_facade->getCurrentXY()); });
    def("getCurrentPos", [this](LuaArgs &) {
        return QVariantList{PosColorObject::wrap(m_facade->getCurrentPos())};
    });
    def("getColor", [this](LuaArgs &a) {
        return QVariantList{m_facade->getColor(int_arg(a, 0), int_arg(a, 1)).getRGB()};
    });
    def("getColorRGB", [this](LuaArgs &a) {
        const int c = m_facade->getColor(int_arg(a, 0), int_arg(a, 1)).getRGB();
        // The channels come from the low 24 bits of the RGB value: 0x123456 gives 18, 52 and 86.
        return QVariantList{(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF};
    });
    def("getPixel", [this](LuaArgs &a) {
        LuaTableData table;
        // Without an image panel the table still has six keys: x and y at -1 and the colour fields
        // at 0, in this order, since LuaTableData keeps entry order.
        if (!m_facade->has_image_panel()) {
            for (const char *key : {"x", "y"})
                table.entries.append({QString::fromLatin1(key), -1});
            for (const char *key : {"c", "r", "g", "b"})
                table.entries.append({QString::fromLatin1(key), 0});
        } else {
            const PosColor p = m_facade->getColor(int_arg(a, 0), int_arg(a, 1));
            for (const auto &[key, value] : p.to_lua_table())
                table.entries.append({key, value});
        }
        return QVariantList{QVariant::fromValue(table)};
    });
    def("getImageSize", [this](LuaArgs &) {
        const QSize size = m_facade->getImageSize();
        return QVariantList{size.width(), size.height()};
    });
    def("getRectPNGData", [this](LuaArgs &a) {
        const int x1 = int_arg(a, 0), y1 = int_arg(a, 1), x2 = int_arg(a, 2), y2 = int_arg(a, 3);
        // The two corners may come in either order, and QRect's two-point form includes both. For
        // example, (10, 10) and (5, 20) give x 5 to 10 and y 10 to 20, a 6 by 11 area. With no
        // image panel the image is null and its rect empty, so the answer is an empty string; the
        // same happens for an area that lies outside the image.
        const QImage image = m_facade->has_image_panel() ? m_facade->current_image() : QImage();
        // Only the part inside the image exists; clipping also bounds what a script can allocate.
        const QRect area = QRect(QPoint(std::min(x1, x2), std::min(y1, y2)),
                                 QPoint(std::max(x1, x2), std::max(y1, y2)))
                               .intersected(image.rect());
        QByteArray png;
        if (!image.isNull() && !area.isEmpty()) {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.copy(area).save(&buffer, "PNG");
        }
        return QVariantList{png};
    });
    def("moveMouseToXY", [this](LuaArgs &a) {
        // Without an image panel the call does nothing and still answers no results.
        if (m_facade->has_image_panel())
            m_facade->move_cursor_to(int_arg(a, 0), int_arg(a, 1));
        return QVariantList{};
    });
    alias("moveTo", "moveMouseToXY");
    def("moveMouseByXY", [this](LuaArgs &a) {
        const int dx = int_arg(a, 0), dy = int_arg(a, 1);
        if (m_facade->has_image_panel()) {
            const QPoint at = m_facade->getCurrentXY();
            const auto shifted = [](int from, int by) {
                // The sum is formed in 64 bits and then clamped, so a position near the int
                // maximum plus a large shift stays at the maximum and does not overflow.
                return int(std::clamp<qint64>(qint64(from) + by, std::numeric_limits<int>::min(),
                                              std::numeric_limits<int>::max()));
            };
            m_facade->move_cursor_to(shifted(at.x(), dx), shifted(at.y(), dy));
        }
        return QVariantList{};
    });
    def("viewRotateLeft", [this](LuaArgs &) {
        m_facade->viewRotateLeft();
        return QVariantList{};
    });
    alias("imageTurnLeft", "viewRotateLeft");
    def("viewRotateRight", [this](LuaArgs &) {
        m_facade->viewRotateRight();
        return QVariantList{};
    });
    alias("imageTurnRight", "viewRotateRight");
    def("closeCurrentImageTab", [this](LuaArgs &) {
        m_facade->closeCurrentImageTab();
        return QVariantList{};
    });
    def("loadImageData", [this](LuaArgs &a) {
        // Any argument that is not a string answers false without touching the facade.
        if (a.type(0) != LUA_TSTRING)
            return QVariantList{false};
        const QByteArray bytes = a.to_bytes(0);
        // The probe reads the bytes from an in-memory buffer, so telling the two cases apart never
        // opens a file.
        QBuffer probe;
        probe.setData(bytes);
        probe.open(QIODevice::ReadOnly);
        // A Lua string is either a path or encoded image bytes; the bytes announce a format.
        if (!QImageReader::imageFormat(&probe).isEmpty())
            return QVariantList{m_facade->load_image_data(bytes)};
        return QVariantList{m_facade->open_image(QString::fromUtf8(bytes))};
    });
    def("reloadPasteboard", [this](LuaArgs &) {
        m_facade->reload_pasteboard();
        return QVariantList{};
    });
    def("setImageStatusTips", [this](LuaArgs &a) {
        m_facade->setImageStatusTips(text_arg(a, 0));
        return QVariantList{};
    });
    def("setZoomInfoText", [this](LuaArgs &a) {
        m_facade->show_status_message(text_arg(a, 0), 3000);
        return QVariantList{};
    });
}
