/*
 * Holds the code-editor colour themes. A built-in table of rows is converted into CodeTheme values
 * and kept in a list that register_theme can extend. One theme name is selected and persisted in
 * the configuration. The single manager is created on first use and reads the stored name then,
 * keeping the default when that name is unknown. set_theme saves the choice and then calls the
 * registered listeners. The colour accessors all resolve through current_theme, and
 * code_theme_color maps role names to fields, falling back to the foreground.
 */
#include "ui/skin/code_themes.h"

#include "core/config.h"

#include <QLoggingCategory>

#include <algorithm>
#include <exception>

namespace {

Q_LOGGING_CATEGORY(lcCodeThemes, "qrv.code_themes")

const QString SECTION = QStringLiteral("Editor");
const QString KEY = QStringLiteral("code_theme");

// One built-in theme as string literals, in the same column order as the table below; from_row
// turns each row into a CodeTheme.
struct Row
{
    const char *name;
    const char *display_name;
    bool is_dark;
    const char *background;
    const char *foreground;
    const char *line_highlight;
    const char *selection;
    const char *line_number_fg;
    const char *line_number_bg;
    const char *comment;
    const char *keyword;
    const char *string;
    const char *number;
    const char *operator_;
    const char *function;
    const char *identifier;
};

// clang-format off
const Row BUILTIN[] = {
    {"default_dark", "Default Dark", true, "#1e1e1e", "#d4d4d4", "#2d2d2d", "#264f78", "#858585", "#1e1e1e", "#6a9955", "#569cd6", "#ce9178", "#b5cea8", "#d4d4d4", "#dcdcaa", "#9cdcfe"},
    {"monokai", "Monokai", true, "#272822", "#f8f8f2", "#3e3d32", "#49483e", "#a0a08a", "#272822", "#75715e", "#f92672", "#e6db74", "#ae81ff", "#f8f8f2", "#a6e22e", "#f8f8f2"},
    {"dracula", "Dracula", true, "#282a36", "#f8f8f2", "#44475a", "#44475a", "#6272a4", "#282a36", "#6272a4", "#ff79c6", "#f1fa8c", "#bd93f9", "#ff79c6", "#50fa7b", "#f8f8f2"},
    {"one_dark", "One Dark", true, "#282c34", "#abb2bf", "#2c313c", "#3e4451", "#7f8590", "#282c34", "#5c6370", "#c678dd", "#98c379", "#d19a66", "#56b6c2", "#61afef", "#e06c75"},
    {"solarized_dark", "Solarized Dark", true, "#002b36", "#839496", "#073642", "#073642", "#839496", "#002b36", "#586e75", "#859900", "#2aa198", "#d33682", "#839496", "#268bd2", "#b58900"},
    {"github_dark", "GitHub Dark", true, "#0d1117", "#c9d1d9", "#161b22", "#264f78", "#8b949e", "#0d1117", "#8b949e", "#ff7b72", "#a5d6ff", "#79c0ff", "#c9d1d9", "#d2a8ff", "#ffa657"},
    {"nord", "Nord", true, "#2e3440", "#d8dee9", "#3b4252", "#434c5e", "#7b88a1", "#2e3440", "#616e88", "#81a1c1", "#a3be8c", "#b48ead", "#81a1c1", "#88c0d0", "#d8dee9"},
    {"gruvbox_dark", "Gruvbox Dark", true, "#282828", "#ebdbb2", "#3c3836", "#504945", "#928374", "#282828", "#928374", "#fb4934", "#b8bb26", "#d3869b", "#ebdbb2", "#fabd2f", "#83a598"},
    {"default_light", "Default Light", false, "#ffffff", "#333333", "#f3f3f3", "#add6ff", "#999999", "#ffffff", "#008000", "#0000ff", "#a31515", "#098658", "#333333", "#795e26", "#001080"},
    {"github_light", "GitHub Light", false, "#ffffff", "#24292f", "#f6f8fa", "#ddf4ff", "#8c959f", "#ffffff", "#6e7781", "#cf222e", "#0a3069", "#0550ae", "#24292f", "#8250df", "#953800"},
    {"solarized_light", "Solarized Light", false, "#fdf6e3", "#657b83", "#eee8d5", "#eee8d5", "#93a1a1", "#fdf6e3", "#93a1a1", "#859900", "#2aa198", "#d33682", "#657b83", "#268bd2", "#b58900"},
    {"one_light", "One Light", false, "#fafafa", "#383a42", "#f0f0f0", "#e5e5e6", "#9d9d9f", "#fafafa", "#a0a1a7", "#a626a4", "#50a14f", "#986801", "#383a42", "#4078f2", "#e45649"},
    {"gruvbox_light", "Gruvbox Light", false, "#fbf1c7", "#3c3836", "#ebdbb2", "#d5c4a1", "#928374", "#fbf1c7", "#928374", "#9d0006", "#79740e", "#8f3f71", "#3c3836", "#b57614", "#076678"},
};
// clang-format on

CodeTheme from_row(const Row &r)
{
    // fromLatin1 is enough because every literal in the table is plain ASCII.
    const auto s = [](const char *text) { return QString::fromLatin1(text); };
    CodeTheme t;
    t.name = s(r.name);
    t.display_name = s(r.display_name);
    t.is_dark = r.is_dark;
    t.background = s(r.background);
    t.foreground = s(r.foreground);
    t.line_highlight = s(r.line_highlight);
    t.selection = s(r.selection);
    t.line_number_fg = s(r.line_number_fg);
    t.line_number_bg = s(r.line_number_bg);
    t.comment = s(r.comment);
    t.keyword = s(r.keyword);
    t.string = s(r.string);
    t.number = s(r.number);
    t.operator_ = s(r.operator_);
    t.function = s(r.function);
    t.identifier = s(r.identifier);
    // class_name, constant and builtin are never set here, so for built-in themes code_theme_color
    // answers those roles with the foreground.
    return t;
}

} // namespace

const QString CodeThemeManager::DEFAULT_THEME = QStringLiteral("default_dark");

QList<CodeTheme> builtin_code_themes()
{
    QList<CodeTheme> list;
    // The table order is kept, eight dark themes followed by five light ones, and dark_themes and
    // light_themes preserve it within each group.
    for (const Row &row : BUILTIN)
        list << from_row(row);
    return list;
}

CodeThemeManager::CodeThemeManager() : m_themes(builtin_code_themes()), m_current(DEFAULT_THEME)
{
    // An unknown stored name is ignored, leaving the default in place; nothing is written back to
    // the configuration.
    const QString stored = config().get_string(SECTION, KEY, DEFAULT_THEME);
    if (get_theme(stored))
        m_current = stored;
}

CodeTheme CodeThemeManager::current_theme() const
{
    // Falls back to the default name and then to the first table row, so a theme is returned even
    // when m_current names no listed theme.
    if (auto theme = get_theme(m_current))
        return *theme;
    if (auto theme = get_theme(DEFAULT_THEME))
        return *theme;
    return from_row(BUILTIN[0]);
}

QList<CodeTheme> CodeThemeManager::themes() const
{
    return m_themes;
}

QList<CodeTheme> CodeThemeManager::dark_themes() const
{
    QList<CodeTheme> out;
    std::copy_if(m_themes.begin(), m_themes.end(), std::back_inserter(out),
                 [](const CodeTheme &t) { return t.is_dark; });
    return out;
}

QList<CodeTheme> CodeThemeManager::light_themes() const
{
    QList<CodeTheme> out;
    std::copy_if(m_themes.begin(), m_themes.end(), std::back_inserter(out),
                 [](const CodeTheme &t) { return !t.is_dark; });
    return out;
}

QList<CodeTheme> CodeThemeManager::get_themes_for_ui(bool is_dark) const
{
    return is_dark ? dark_themes() : light_themes();
}

std::optional<CodeTheme> CodeThemeManager::get_theme(const QString &name) const
{
    // A linear search that returns the first match; names stay unique because register_theme
    // replaces an existing name instead of adding it again.
    for (const CodeTheme &t : m_themes) {
        if (t.name == name)
            return t;
    }
    return std::nullopt;
}

bool CodeThemeManager::set_theme(const QString &name)
{
    // An unknown name is rejected without changing the selection, saving, or notifying anyone.
    if (!get_theme(name))
        return false;
    m_current = name;
    // Saved before the listeners run, so a listener that reads current_theme already sees the new
    // choice.
    config().set_string(SECTION, KEY, name);
    config().save();
    notify_listeners();
    return true;
}

void CodeThemeManager::register_theme(const CodeTheme &theme)
{
    // A theme with an existing name is replaced in place, keeping its position; otherwise it is
    // appended. Nothing is notified, so a replaced current theme shows only when it is next read.
    for (CodeTheme &t : m_themes) {
        if (t.name == theme.name) {
            t = theme;
            return;
        }
    }
    m_themes << theme;
}

// Listeners are keyed by an opaque pointer, and remove_listener and has_listener look them up by
// the same key.
void CodeThemeManager::add_listener(const void *key, Listener fn) { m_listeners.add(key, std::move(fn)); }

void CodeThemeManager::remove_listener(const void *key) { m_listeners.remove(key); }

bool CodeThemeManager::has_listener(const void *key) const { return m_listeners.contains(key); }

void CodeThemeManager::notify_listeners()
{
    // notify reports each failing listener through this callback; an empty message produces the
    // generic warning.
    m_listeners.notify([](const QString &error) {
        if (error.isEmpty())
            qCWarning(lcCodeThemes) << "code theme listener failed";
        else
            qCWarning(lcCodeThemes) << "code theme listener failed:" << error;
    });
}

QString CodeThemeManager::background() const
{
    // Each accessor rebuilds the whole current theme through its fallbacks and then takes one
    // field from it.
    return current_theme().background;
}
QString CodeThemeManager::foreground() const
{
    return current_theme().foreground;
}
QString CodeThemeManager::line_highlight() const
{
    return current_theme().line_highlight;
}
QString CodeThemeManager::selection() const
{
    return current_theme().selection;
}
QString CodeThemeManager::comment() const
{
    return current_theme().comment;
}
QString CodeThemeManager::keyword() const
{
    return current_theme().keyword;
}
QString CodeThemeManager::string() const
{
    return current_theme().string;
}
QString CodeThemeManager::number() const
{
    return current_theme().number;
}
QString CodeThemeManager::operator_() const
{
    return current_theme().operator_;
}
QString CodeThemeManager::function() const
{
    return current_theme().function;
}
QString CodeThemeManager::identifier() const
{
    return current_theme().identifier;
}

QString CodeThemeManager::get_code_color(const QString &role) const
{
    return code_theme_color(current_theme(), role);
}

QString code_theme_color(const CodeTheme &t, const QString &role)
{
    // The role table is built on each call; the role name "operator" maps to the operator_ field.
    // An unknown role or an empty value yields the foreground; for example, "constant" on a
    // built-in theme returns the foreground.
    const QHash<QString, QString> roles{
        {QStringLiteral("background"), t.background},
        {QStringLiteral("foreground"), t.foreground},
        {QStringLiteral("line_highlight"), t.line_highlight},
        {QStringLiteral("selection"), t.selection},
        {QStringLiteral("line_number_fg"), t.line_number_fg},
        {QStringLiteral("line_number_bg"), t.line_number_bg},
        {QStringLiteral("comment"), t.comment},
        {QStringLiteral("keyword"), t.keyword},
        {QStringLiteral("string"), t.string},
        {QStringLiteral("number"), t.number},
        {QStringLiteral("operator"), t.operator_},
        {QStringLiteral("function"), t.function},
        {QStringLiteral("identifier"), t.identifier},
        {QStringLiteral("class_name"), t.class_name.value_or(QString())},
        {QStringLiteral("constant"), t.constant.value_or(QString())},
        {QStringLiteral("builtin"), t.builtin.value_or(QString())},
    };
    const QString value = roles.value(role);
    return value.isEmpty() ? t.foreground : value;
}

CodeThemeManager &code_theme_manager()
{
    // Created on the first call and never deleted, so the returned reference stays valid for the
    // rest of the process.
    static CodeThemeManager *instance = new CodeThemeManager;
    return *instance;
}
