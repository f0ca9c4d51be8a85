#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>

#include <functional>
#include <optional>

class QObject;
class QShortcut;

// Every keyboard shortcut of the program, keyed by a dotted action id. Widgets bind ids, never
// key sequences, so one table decides which keys do what.

enum class ShortcutScope
{
    GLOBAL,
    EDITOR,
    IMAGE_PANEL,
    DIALOG
};

// "global", "editor", "image" or "dialog".
QString scope_value(ShortcutScope scope);

struct ShortcutDef
{
    QString key; // Qt's portable key-sequence text
    QString action_id;
    QString description;
    ShortcutScope scope = ShortcutScope::GLOBAL;
    std::optional<QString> mac_key;
};

std::optional<ShortcutDef> get_shortcut(const QString &id);
bool is_macos();
// The mac key when mac is preferred (default: running on macOS) and the entry has one, otherwise
// the key; empty for an unknown id.
QString get_key(const QString &id, std::optional<bool> prefer_mac = std::nullopt);
// The key, then the mac key when present and different; empty for an unknown id.
QStringList get_keys(const QString &id);

// One QShortcut on the widget per key of get_keys(id), each running the callback. The widget is
// taken as a QObject so the core library needs no Widgets link; it must be a QWidget.
QList<QShortcut *> bind_shortcut(QObject *widget, const QString &id, std::function<void()> callback,
                                 Qt::ShortcutContext context = Qt::WidgetShortcut);
QList<QShortcut *> bind_shortcut_global(QObject *widget, const QString &id,
                                        std::function<void()> callback);

QList<ShortcutDef> get_shortcuts_by_scope(ShortcutScope scope);
// Every entry in declaration order.
QList<ShortcutDef> all_shortcuts();

// The conflicts of the registry's table.
QStringList validate_shortcuts();
// Conflicts of any table: within a scope, a key or mac key used by more than one id gives
// "[scope] key: id1, id2".
QStringList find_shortcut_conflicts(const QList<ShortcutDef> &defs);
// Logs the conflicts as warnings (nothing for an empty list).
void log_shortcut_conflicts(const QStringList &conflicts);
