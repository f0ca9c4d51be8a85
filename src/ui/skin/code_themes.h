#pragma once

#include "ui/skin/listener_list.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// One editor colour scheme. Colours are "#" and six lower-case hexadecimal digits.
struct CodeTheme
{
    QString name; // identifier, stored in the settings
    QString display_name;
    bool is_dark = true;
    QString background;
    QString foreground;
    QString line_highlight;
    QString selection;
    QString line_number_fg;
    QString line_number_bg;
    QString comment;
    QString keyword;
    QString string;
    QString number;
    QString operator_; // "operator" is a C++ keyword
    QString function;
    QString identifier;
    std::optional<QString> class_name;
    std::optional<QString> constant;
    std::optional<QString> builtin;
};

// The editor colour schemes, chosen apart from the user-interface theme. The current one is
// stored in Editor/code_theme; editors listen for changes. GUI thread only.
class CodeThemeManager
{
public:
    using Listener = std::function<void()>;

    // Registers the built-in schemes and takes the stored choice when it names one of them.
    CodeThemeManager();

    // The current scheme (Default Dark when nothing else is set).
    CodeTheme current_theme() const;
    QList<CodeTheme> themes() const;
    QList<CodeTheme> dark_themes() const;
    QList<CodeTheme> light_themes() const;
    QList<CodeTheme> get_themes_for_ui(bool is_dark) const;
    std::optional<CodeTheme> get_theme(const QString &name) const;

    // False for an unknown name. Otherwise the scheme becomes current, is stored and flushed,
    // and the listeners are told.
    bool set_theme(const QString &name);
    // Adds a scheme, replacing one of the same name in place; not stored in the settings.
    void register_theme(const CodeTheme &theme);

    // Keyed like the skin manager's listeners: adding a present key does nothing.
    void add_listener(const void *key, Listener fn);
    void remove_listener(const void *key);
    bool has_listener(const void *key) const;

    QString background() const;
    QString foreground() const;
    QString line_highlight() const;
    QString selection() const;
    QString comment() const;
    QString keyword() const;
    QString string() const;
    QString number() const;
    QString operator_() const;
    QString function() const;
    QString identifier() const;
    // A role by name ("keyword", "operator", "line_number_fg", ...); an unknown role, or one the
    // scheme leaves unset, gives the foreground.
    QString get_code_color(const QString &role) const;

    static const QString DEFAULT_THEME;

private:
    void notify_listeners();

    QList<CodeTheme> m_themes;
    QString m_current;
    ListenerList m_listeners;
};

CodeThemeManager &code_theme_manager();

// A role of the given scheme by name, with the fallback rules of get_code_color().
QString code_theme_color(const CodeTheme &theme, const QString &role);

// The thirteen schemes that ship with the program, dark ones first.
QList<CodeTheme> builtin_code_themes();
