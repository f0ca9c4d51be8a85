/*
 * Builds the clipboard, editor, logging, settings, chooser, module-list, results and text-field
 * methods of `_9cove`. The settings methods pass straight through to config(): the first two text
 * arguments name the setting, and the third is the value or the default. Result rows from Lua are
 * turned into strings by row_text and row_texts and then shown by the facade. getResultsTableCtrl
 * and getTextFieldWithIndex return small dynamic objects whose methods capture the bridge, and a
 * text field also captures its register index.
 */
#include "core/app_paths.h"
#include "core/config.h"
#include "core/lua_api/bridge_support.h"
#include "core/lua_api/format_chooser_proxy.h"
#include "core/lua_api/lua_bridge.h"
#include "core/lua_api/module_list_proxy.h"
#include "core/picker_facade.h"
#include "core/platform/platform.h"
#include "data/color_register_manager.h"

#include <cstdio>

using namespace bridge_support;

namespace {

// A result row as text: a record's `code`, a pair's second entry, anything else as text.
QString row_text(const QVariant &row)
{
    // A table with a `code` key gives that field; {"Red", "0xFF0000"} gives "0xFF0000"; {"only"}
    // gives "only".
    if (row.canConvert<LuaTableRef>()) {
        const LuaTableRef table = row.value<LuaTableRef>();
        if (table.contains(QStringLiteral("code")))
            return table.get("code").toString();
        if (table.length() >= 2)
            return table.at(2).toString();
        return table.at(1).toString();
    }
    return row.toString();
}

QStringList row_texts(LuaArgs &args)
{
    QStringList texts;
    // A missing or non-table argument gives an empty list.
    if (!args.is_table(0))
        return texts;
    const LuaTableRef rows = args.table(0);
    // Rows are read from index 1 until the first missing one, so a nil in the middle ends the
    // list.
    for (int i = 1;; ++i) {
        const QVariant row = rows.at(i);
        if (!row.isValid())
            break;
        texts.append(row_text(row));
    }
    return texts;
}

} // namespace

void LuaBridge::add_system_methods()
{
    def("writePasteboard", [this](LuaArgs &a) {
        m_facade->writePasteboard(text_arg(a, 0));
        return QVariantList{};
    });
    def("readPasteboard", [this](LuaArgs &) { return QVariantList{m_facade->readPasteboard()}; });
    def("makeScripts", [this](LuaArgs &) {
        m_facade->makeScripts();
        return QVariantList{};
    });
    def("closeCurrentEditorTab", [this](LuaArgs &) {
        m_facade->closeCurrentEditorTab();
        return QVariantList{};
    });
    def("openFolder", [](LuaArgs &a) {
        // Any std::exception, whether from reading the argument or from opening the path, becomes
        // a false result.
        try {
            return QVariantList{platform::open_path(text_arg(a, 0))};
        } catch (const std::exception &) {
            return QVariantList{false};
        }
    });
    // A factory that builds one logging method per level; each joins its arguments as print does.
    const auto log_line = [this](LogLevel level) {
        return [this, level](LuaArgs &a) {
            m_facade->log(level, join_values(a));
            return QVariantList{};
        };
    };
    def("printLog", log_line(LogLevel::Info));
    def("printError", log_line(LogLevel::Error));
    def("printWarn", log_line(LogLevel::Warn));
    def("print", [](LuaArgs &a) {
        // Each line is prefixed "[Lua] " and flushed at once, so output shows up immediately even
        // when stdout is buffered.
        const QByteArray line = "[Lua] " + join_values(a).toUtf8() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fflush(stdout);
        return QVariantList{};
    });

    def("configSetString", [](LuaArgs &a) {
        config().set(text_arg(a, 0), text_arg(a, 1), text_arg(a, 2));
        return QVariantList{};
    });
    def("configSetBoolean", [](LuaArgs &a) {
        // A missing boolean is stored as false; a missing integer below is stored as 0.
        config().set(text_arg(a, 0), text_arg(a, 1), a.to_bool(2, false));
        return QVariantList{};
    });
    def("configSetInteger", [](LuaArgs &a) {
        config().set(text_arg(a, 0), text_arg(a, 1), int_arg(a, 2, 0));
        return QVariantList{};
    });
    def("configOptString", [](LuaArgs &a) {
        return QVariantList{config().get(text_arg(a, 0), text_arg(a, 1), text_arg(a, 2))};
    });
    def("configOptBoolean", [](LuaArgs &a) {
        return QVariantList{config().get_bool(text_arg(a, 0), text_arg(a, 1), a.to_bool(2, false))};
    });
    def("configOptInteger", [](LuaArgs &a) {
        return QVariantList{config().get_int(text_arg(a, 0), text_arg(a, 1), int_arg(a, 2, 0))};
    });

    // Every call returns a new proxy object.
    def("getCustomFormatChooser", [](LuaArgs &) {
        return QVariantList{
            QVariant::fromValue(LuaObjectPtr(std::make_shared<FormatChooserProxy>()))};
    });
    def("getModuleList", [](LuaArgs &a) {
        const QStringList names =
            ModuleListProxy::list_modules(app_paths::scripts_dir(), text_arg(a, 0));
        return QVariantList{
            QVariant::fromValue(LuaObjectPtr(std::make_shared<ModuleListProxy>(names)))};
    });

    // No settings dialog is shown: every setting keeps its default.
    def("dialogConfig", [](LuaArgs &a) {
        // The second argument is an array of {label, default} entries; {{"Width", 4}} gives {Width
        // = 4}.
        QVariantMap values;
        if (!a.is_table(1))
            return QVariantList{values};
        const LuaTableRef settings = a.table(1);
        for (int i = 1;; ++i) {
            const QVariant entry = settings.at(i);
            if (!entry.isValid())
                break;
            // Entries that are not tables, and entries with an empty label, are skipped; a
            // repeated label keeps the later default.
            if (!entry.canConvert<LuaTableRef>())
                continue;
            const LuaTableRef setting = entry.value<LuaTableRef>();
            const QString label = setting.at(1).toString();
            if (!label.isEmpty())
                values.insert(label, setting.at(2));
        }
        return QVariantList{values};
    });
    def("setMakerResult", [this](LuaArgs &a) {
        // setMakerResult requests a redraw, while the controller's setRows below does not.
        m_facade->show_results(row_texts(a));
        Q_EMIT update_ui_signal();
        return QVariantList{};
    });
    def("getResultsTableCtrl", [this](LuaArgs &) {
        auto ctrl = std::make_shared<LuaDynamicObject>(QByteArrayLiteral("ResultsTable"));
        ctrl->add_method("setRows", [this](LuaArgs &a) {
            m_facade->show_results(row_texts(a));
            return QVariantList{};
        });
        ctrl->add_method("clear", [this](LuaArgs &) {
            m_facade->clear_results();
            return QVariantList{};
        });
        return QVariantList{QVariant::fromValue(LuaObjectPtr(ctrl))};
    });
    def("getTextFieldWithIndex", [this](LuaArgs &a) {
        const int index = int_arg(a, 0);
        // An out-of-range index gives nil instead of a field object.
        if (index < 0 || index >= store().get_count())
            return QVariantList{QVariant()};
        auto field = std::make_shared<LuaDynamicObject>(QByteArrayLiteral("TextField"));
        // The index is captured, so the field stays bound to that register for its whole life.
        field->add_method("getText", [this, index](LuaArgs &) {
            return QVariantList{store().get_register_text(index)};
        });
        field->add_method("setText", [this, index](LuaArgs &args) {
            store().set_register_text(index, text_arg(args, 0));
            Q_EMIT update_ui_signal();
            return QVariantList{};
        });
        return QVariantList{QVariant::fromValue(LuaObjectPtr(field))};
    });
    // The editor lives in the window's widgets, which scripts do not reach.
    def("getTheEditor", [](LuaArgs &) { return QVariantList{QVariant()}; });
}
