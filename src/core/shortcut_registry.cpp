/*
 * Builds one fixed table of shortcut definitions, indexed by action id, and answers every query
 * and binding from it. declared_table lists the rows. Registry's constructor folds repeated ids
 * into one entry each and logs key conflicts. registry() keeps that result in a function-local
 * static that is built on first use and never changed afterwards. Lookups go through index_of into
 * entries: get_key and get_keys choose between the plain and mac keys, bind_shortcut turns each
 * key into a QShortcut, and find_shortcut_conflicts groups keys per scope to report clashes.
 */
#include "core/shortcut_registry.h"

#include "core/platform/platform.h"

#include <QHash>
#include <QKeySequence>
#include <QLoggingCategory>
#include <QShortcut>

Q_LOGGING_CATEGORY(lcShortcuts, "qrv.shortcuts")

namespace {

using S = ShortcutScope;

// Positional builder, so each row reads key, id, description, scope, then an optional mac key;
// rows that omit the mac key get std::nullopt, and get_key then returns the plain key even when
// mac is preferred.
ShortcutDef def(const QString &key, const QString &id, const QString &description,
                ShortcutScope scope, std::optional<QString> mac_key = std::nullopt)
{
    return ShortcutDef{key, id, description, scope, std::move(mac_key)};
}

// Row order here becomes the order of all_shortcuts, get_shortcuts_by_scope and conflict reports;
// only Registry's constructor calls this, so the table is built once per process.
QList<ShortcutDef> declared_table()
{
    QList<ShortcutDef> t = {
        def("Ctrl+N", "file.new", "新建文件", S::GLOBAL, "Meta+N"),
        def("Ctrl+O", "file.open", "打开文件", S::GLOBAL, "Meta+O"),
        def("Ctrl+S", "file.save", "保存文件", S::GLOBAL, "Meta+S"),
        def("Ctrl+Shift+S", "file.save_as", "另存为", S::GLOBAL, "Meta+Shift+S"),
        def("Ctrl+W", "file.close_tab", "关闭标签页", S::GLOBAL, "Meta+W"),
        def("Ctrl+Q", "file.quit", "退出程序", S::GLOBAL, "Meta+Q"),
        def("Ctrl+Z", "edit.undo", "撤销", S::GLOBAL),
        def("Ctrl+Y", "edit.redo", "重做", S::GLOBAL),
        def("Ctrl+X", "edit.cut", "剪切", S::GLOBAL),
        def("Ctrl+C", "edit.copy", "复制", S::GLOBAL),
        def("Ctrl+V", "edit.paste", "粘贴", S::GLOBAL),
        def("Ctrl+A", "edit.select_all", "全选", S::GLOBAL),
        def("Ctrl+F", "edit.find", "查找", S::GLOBAL),
        def("Ctrl+H", "edit.replace", "替换", S::GLOBAL),
        def("Ctrl+G", "edit.goto_line", "跳转到行", S::GLOBAL),
        def("Ctrl+B", "view.toggle_sidebar", "切换侧边栏", S::GLOBAL),
        def("Ctrl+Shift+F", "view.toggle_search", "在项目中搜索", S::GLOBAL),
        def("Ctrl+Shift+E", "view.show_explorer", "显示资源管理器", S::GLOBAL),
        def("Ctrl+,", "app.settings", "设置", S::GLOBAL),
        def("F5", "run.execute", "运行脚本", S::GLOBAL),
        def("Shift+F5", "run.stop", "停止脚本", S::GLOBAL),
        def("Alt+R", "run.execute_alt", "运行脚本(Alt)", S::GLOBAL),
        def("Alt+S", "run.stop_alt", "停止脚本(Alt)", S::GLOBAL),
        def("Alt+C", "run.syntax_check", "语法检查", S::GLOBAL),
        def("Ctrl+Alt+S", "image.save", "保存图片", S::GLOBAL),
        def("Ctrl+Alt+=", "image.zoom_in", "放大图片", S::GLOBAL),
        def("Ctrl+Alt+-", "image.zoom_out", "缩小图片", S::GLOBAL),

        def("Ctrl+D", "editor.duplicate_line", "复制当前行", S::EDITOR, "Meta+D"),
        def("Ctrl+Shift+K", "editor.delete_line", "删除当前行", S::EDITOR),
        def("Ctrl+J", "editor.join_lines", "合并行", S::EDITOR, "Meta+J"),
        def("Ctrl+L", "editor.select_line", "选中当前行", S::EDITOR),
        def("Ctrl+/", "editor.toggle_comment", "切换注释", S::EDITOR, "Meta+/"),
        def("Ctrl+]", "editor.goto_bracket", "跳转到匹配括号", S::EDITOR),
        def("Tab", "editor.indent", "增加缩进", S::EDITOR),
        def("Shift+Tab", "editor.unindent", "减少缩进", S::EDITOR),
        def("Ctrl+Shift+[", "editor.fold", "折叠当前块", S::EDITOR),
        def("Ctrl+Shift+]", "editor.unfold", "展开当前块", S::EDITOR),
        def("Ctrl+Shift+0", "editor.fold_all", "折叠所有", S::EDITOR),
        def("Ctrl+Shift+9", "editor.unfold_all", "展开所有", S::EDITOR),
        def("Ctrl+Shift+Up", "editor.move_line_up", "上移行", S::EDITOR),
        def("Ctrl+Shift+Down", "editor.move_line_down", "下移行", S::EDITOR),
        def("Ctrl+=", "editor.zoom_in", "放大字体", S::EDITOR),
        def("Ctrl+-", "editor.zoom_out", "缩小字体", S::EDITOR),
        def("Ctrl+0", "editor.zoom_reset", "重置字体大小", S::EDITOR),
        def("Ctrl+M", "bookmark.toggle", "切换书签", S::EDITOR),
        def("F2", "bookmark.next", "下一个书签", S::EDITOR),
        def("Shift+F2", "bookmark.prev", "上一个书签", S::EDITOR),

        def("F3", "find.next", "查找下一个", S::DIALOG),
        def("Shift+F3", "find.prev", "查找上一个", S::DIALOG),
        def("Escape", "dialog.close", "关闭对话框", S::DIALOG),
    };

    // The picker keys: one entry per register digit, corner letter and cursor direction.
    for (int i = 0; i <= 9; ++i)
        t.append(def(QString::number(i), QStringLiteral("pick.reg_%1").arg(i),
                     QStringLiteral("拾取到寄存器%1").arg(i), S::IMAGE_PANEL));
    // Generated rows: i = 3 gives key "Shift+3" and id "clear.reg_3", alongside "3" and
    // "pick.reg_3" from the loop above.
    for (int i = 0; i <= 9; ++i)
        t.append(def(QStringLiteral("Shift+%1").arg(i), QStringLiteral("clear.reg_%1").arg(i),
                     QStringLiteral("清除寄存器%1").arg(i), S::IMAGE_PANEL));
    // Each corner letter gives a bare key and, in the next loop, a Shift form; the id uses the
    // lower-case letter, so "X" yields "region.set_x" and "Shift+X" yields "region.goto_x".
    const QStringList corners = {QStringLiteral("A"), QStringLiteral("S"), QStringLiteral("X"),
                                 QStringLiteral("C")};
    for (const QString &c : corners)
        t.append(def(c, QStringLiteral("region.set_") + c.toLower(), QStringLiteral("设置区域") + c,
                     S::IMAGE_PANEL));
    for (const QString &c : corners)
        t.append(def(QStringLiteral("Shift+") + c, QStringLiteral("region.goto_") + c.toLower(),
                     QStringLiteral("跳转到区域") + c, S::IMAGE_PANEL));

    // Appended after the generated rows, so these come last in declaration order.
    t += {
        def("F", "script.generate", "生成脚本", S::IMAGE_PANEL),
        def("Z", "register.clear_all", "清除所有寄存器", S::IMAGE_PANEL),
        def("J", "view.rotate_left", "逆时针旋转", S::IMAGE_PANEL),
        def("K", "view.rotate_right", "顺时针旋转", S::IMAGE_PANEL),
        def("W", "image.reload_clipboard", "重新加载剪贴板", S::IMAGE_PANEL),
        def("D", "region.copy_as", "复制A-S矩形", S::IMAGE_PANEL),
        def("Shift+D", "region.copy_xc", "复制X-C矩形", S::IMAGE_PANEL),
        def("R", "color.repick", "重新拾取颜色", S::IMAGE_PANEL),
        def("Shift+R", "color.load_from_clipboard", "从剪贴板加载颜色点", S::IMAGE_PANEL),
        def("E", "region.swap_as_xc", "交换A-S和X-C", S::IMAGE_PANEL),
        def("Shift+E", "region.erase_as", "清除A-S矩形", S::IMAGE_PANEL),
        def("M", "color.move_list", "移动颜色点列表", S::IMAGE_PANEL),
        def("Return", "pick.next", "拾取到下一个", S::IMAGE_PANEL),
        def("Up", "cursor.up_1", "上移1像素", S::IMAGE_PANEL),
        def("Down", "cursor.down_1", "下移1像素", S::IMAGE_PANEL),
        def("Left", "cursor.left_1", "左移1像素", S::IMAGE_PANEL),
        def("Right", "cursor.right_1", "右移1像素", S::IMAGE_PANEL),
        def("Ctrl+Up", "cursor.up_10", "上移10像素", S::IMAGE_PANEL),
        def("Ctrl+Down", "cursor.down_10", "下移10像素", S::IMAGE_PANEL),
        def("Ctrl+Left", "cursor.left_10", "左移10像素", S::IMAGE_PANEL),
        def("Ctrl+Right", "cursor.right_10", "右移10像素", S::IMAGE_PANEL),
    };
    return t;
}

// entries holds one definition per action id in first-declared order; index_of maps each id to its
// position in entries, and both are written only in this constructor.
struct Registry
{
    QList<ShortcutDef> entries; // declaration order
    QHash<QString, qsizetype> index_of;

    Registry()
    {
        for (const ShortcutDef &d : declared_table()) {
            // A repeated id replaces the earlier entry in its place.
            const auto it = index_of.constFind(d.action_id);
            if (it != index_of.constEnd()) {
                // The entry keeps the first row's position but takes every value of the later row,
                // so a second "file.save" row would change its keys without moving it.
                entries[*it] = d;
                continue;
            }
            // The index is taken before appending, so it equals the new element's position.
            index_of.insert(d.action_id, entries.size());
            entries.append(d);
        }
        // Conflicts are checked after duplicates are folded, so a replaced row cannot clash with
        // its replacement; they are logged once, on the first registry() call.
        log_shortcut_conflicts(find_shortcut_conflicts(entries));
    }
};

const Registry &registry()
{
    // C++ builds this static exactly once, even under concurrent first calls, and it is read-only
    // afterwards.
    static const Registry instance;
    return instance;
}

} // namespace

QString scope_value(ShortcutScope scope)
{
    switch (scope) {
    case ShortcutScope::GLOBAL:
        return QStringLiteral("global");
    case ShortcutScope::EDITOR:
        return QStringLiteral("editor");
    case ShortcutScope::IMAGE_PANEL:
        return QStringLiteral("image");
    case ShortcutScope::DIALOG:
        return QStringLiteral("dialog");
    }
    return QString();
}

std::optional<ShortcutDef> get_shortcut(const QString &id)
{
    const Registry &r = registry();
    const auto it = r.index_of.constFind(id);
    if (it == r.index_of.constEnd())
        return std::nullopt;
    // A copy of the entry, found through index_of; unknown ids return std::nullopt above.
    return r.entries.at(*it);
}

bool is_macos()
{
    return platform::is_macos();
}

QString get_key(const QString &id, std::optional<bool> prefer_mac)
{
    const std::optional<ShortcutDef> d = get_shortcut(id);
    if (!d)
        return QString();
    // An explicit prefer_mac overrides platform detection: get_key("file.save", true) gives
    // "Meta+S" on any system, while get_key("edit.undo", true) gives "Ctrl+Z" because that row has
    // no mac key.
    const bool mac = prefer_mac.value_or(is_macos());
    if (mac && d->mac_key)
        return *d->mac_key;
    return d->key;
}

QStringList get_keys(const QString &id)
{
    const std::optional<ShortcutDef> d = get_shortcut(id);
    if (!d)
        return {};
    // Unlike get_key, this ignores the platform: "file.save" gives ["Ctrl+S", "Meta+S"],
    // "edit.copy" gives ["Ctrl+C"], and a mac key equal to the key is listed once.
    QStringList keys{d->key};
    if (d->mac_key && *d->mac_key != d->key)
        keys.append(*d->mac_key);
    return keys;
}

QList<QShortcut *> bind_shortcut(QObject *widget, const QString &id, std::function<void()> callback,
                                 Qt::ShortcutContext context)
{
    QList<QShortcut *> made;
    // A null widget or an unknown id yields an empty list and binds nothing, without any warning.
    if (!widget)
        return made;
    for (const QString &key : get_keys(id)) {
        // Each QShortcut is parented to the widget, which owns and deletes it; PortableText parses
        // the table's modifier names the same way in every locale.
        auto *shortcut = new QShortcut(QKeySequence(key, QKeySequence::PortableText), widget);
        shortcut->setContext(context);
        // The widget is the connection's context, so the callback is no longer called once the
        // widget is destroyed; every key shares a copy of the same callback.
        QObject::connect(shortcut, &QShortcut::activated, widget, callback);
        made.append(shortcut);
    }
    return made;
}

QList<QShortcut *> bind_shortcut_global(QObject *widget, const QString &id,
                                        std::function<void()> callback)
{
    // WindowShortcut lets the keys fire whenever the widget's window is active, not only when the
    // widget has focus.
    return bind_shortcut(widget, id, std::move(callback), Qt::WindowShortcut);
}

QList<ShortcutDef> get_shortcuts_by_scope(ShortcutScope scope)
{
    QList<ShortcutDef> out;
    for (const ShortcutDef &d : registry().entries) {
        if (d.scope == scope)
            out.append(d);
    }
    return out;
}

QList<ShortcutDef> all_shortcuts()
{
    return registry().entries;
}

QStringList validate_shortcuts()
{
    return find_shortcut_conflicts(registry().entries);
}

// Each scope is checked on its own, so the same key in two scopes is no conflict. Keys compare as
// exact strings, so "Ctrl+Shift+K" and "Shift+Ctrl+K" are not matched. For example, GLOBAL rows a
// (Ctrl+K) and b (Ctrl+J, mac Ctrl+K) give "[global] Ctrl+K: a, b".
QStringList find_shortcut_conflicts(const QList<ShortcutDef> &defs)
{
    const ShortcutScope scopes[] = {ShortcutScope::GLOBAL, ShortcutScope::EDITOR,
                                    ShortcutScope::IMAGE_PANEL, ShortcutScope::DIALOG};
    QStringList conflicts;
    for (ShortcutScope scope : scopes) {
        QStringList key_order;
        QHash<QString, QStringList> ids_by_key;
        const auto note = [&](const QString &key, const QString &id) {
            // An empty key binds nothing, so it is never counted.
            if (key.isEmpty())
                return;
            // key_order records when each key is first seen, because QHash iteration order is
            // unspecified; reports then follow declaration order and stay the same from run to
            // run.
            if (!ids_by_key.contains(key))
                key_order.append(key);
            QStringList &ids = ids_by_key[key];
            // An entry whose mac key repeats its own key is not a conflict with itself.
            if (!ids.contains(id))
                ids.append(id);
        };
        for (const ShortcutDef &d : defs) {
            if (d.scope != scope)
                continue;
            note(d.key, d.action_id);
            if (d.mac_key)
                note(*d.mac_key, d.action_id);
        }
        for (const QString &key : key_order) {
            const QStringList &ids = ids_by_key[key];
            // Only keys claimed by two or more distinct ids are reported.
            if (ids.size() > 1)
                conflicts.append(QStringLiteral("[%1] %2: %3")
                                     .arg(scope_value(scope), key, ids.join(QStringLiteral(", "))));
        }
    }
    return conflicts;
}

void log_shortcut_conflicts(const QStringList &conflicts)
{
    if (conflicts.isEmpty())
        return;
    // noquote prints the strings without surrounding quotes or escaping; a header line with the
    // count comes first, then one indented line per conflict.
    qCWarning(lcShortcuts).noquote()
        << QStringLiteral("发现 %1 个快捷键冲突:").arg(conflicts.size());
    for (const QString &c : conflicts)
        qCWarning(lcShortcuts).noquote() << QStringLiteral("  - ") + c;
}
