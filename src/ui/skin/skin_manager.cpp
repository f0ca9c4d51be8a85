/*
 * Keeps the current user-interface theme name and answers colour, font, spacing, size and radius
 * lookups from the theme tables, with the code font taken from the settings. The name starts from
 * detect_theme() and changes only through switch_to(), which emits theme_changed and then calls
 * the listeners. The free functions at the end forward to the one instance that skin_manager()
 * creates on first use.
 */
#include "ui/skin/skin_manager.h"

#include "core/config.h"
#include "core/platform/platform.h"
#include "ui/skin/fonts.h"
#include "ui/skin/theme.h"

#include <QLoggingCategory>

#include <algorithm>
#include <exception>

namespace {

Q_LOGGING_CATEGORY(lcSkin, "qrv.skin")

const QString CODE_FONT = QStringLiteral("code");
const QString UI_FONT = QStringLiteral("ui");

// An unknown name falls back to the ui token, which the fonts table must therefore contain.
const theme::FontToken &font_token(const QString &name)
{
    const auto &fonts = theme::fonts();
    const auto it = fonts.constFind(name);
    return it != fonts.constEnd() ? *it : *fonts.constFind(UI_FONT);
}

// The first family of the list; the list's own text when it has no usable entry.
QString first_family(const QString &family_list)
{
    const QStringList families = theme::split_families(family_list);
    return families.isEmpty() ? family_list : families.constFirst();
}

// The code font comes from the settings; an empty or unusable stored value falls back to the
// token so the editor never ends up with a blank family or a zero-point font, and a family this
// machine lacks (the default names a macOS font) to one it has, which is what the settings
// dialog then shows.
QString code_family_setting()
{
    const QString family = config().editor_font().trimmed();
    return installed_code_family(family.isEmpty() ? first_family(font_token(CODE_FONT).family_list)
                                                  : family);
}

int code_size_setting()
{
    const int size = config().editor_font_size();
    // Zero or a negative stored size gives the code token's size.
    return size > 0 ? size : font_token(CODE_FONT).size;
}

int lookup(const QHash<QString, int> &table, const QString &name, int fallback)
{
    return table.value(name, fallback);
}

} // namespace

SkinManager::SkinManager(QObject *parent) : QObject(parent), m_theme_name(detect_theme()) {}

QString SkinManager::get_color(const QString &token) const
{
    // The current theme's table wins; a token only the other theme defines is borrowed from it,
    // and one neither defines is logged and gives MISSING_COLOR.
    const auto &current = theme::colors(m_theme_name);
    auto it = current.constFind(token);
    if (it != current.constEnd())
        return *it;
    const auto &other = theme::colors(is_dark() ? theme::LIGHT : theme::DARK);
    it = other.constFind(token);
    if (it != other.constEnd())
        return *it;
    qCWarning(lcSkin) << "unknown colour token" << token;
    return theme::MISSING_COLOR;
}

QColor SkinManager::get_qcolor(const QString &token) const
{
    return QColor::fromString(get_color(token));
}

QFont SkinManager::get_font(const QString &name) const
{
    const bool known = theme::fonts().contains(name);
    // An unknown name is drawn as the ui font, bold flag included.
    const QString key = known ? name : UI_FONT;
    const theme::FontToken &entry = font_token(key);
    QFont font;
    // The hint decides the fallback when the family is not installed: code stays fixed-pitch.
    if (key == CODE_FONT) {
        font.setFamily(code_family_setting());
        font.setPointSize(code_size_setting());
        font.setStyleHint(QFont::TypeWriter);
    } else {
        font.setFamily(first_family(entry.family_list));
        font.setPointSize(entry.size);
        font.setStyleHint(QFont::SansSerif);
    }
    font.setBold(entry.bold);
    return font;
}

QString SkinManager::get_font_family(const QString &name) const
{
    if (name == CODE_FONT)
        return code_family_setting();
    const auto &fonts = theme::fonts();
    const auto it = fonts.constFind(name);
    // Unlike get_font(), an unknown name here gives the code token's full family list, and other
    // names give their whole list rather than its first family.
    return it != fonts.constEnd() ? it->family_list : font_token(CODE_FONT).family_list;
}

int SkinManager::get_font_size(const QString &name) const
{
    if (name == CODE_FONT)
        return code_size_setting();
    // Unknown names get the ui size through font_token().
    return font_token(name).size;
}

int SkinManager::get_spacing(const QString &name) const
{
    // Unknown spacings and radii take the medium value; if medium is missing too, QHash::value
    // gives 0.
    return lookup(theme::spacings(), name, theme::spacings().value(QStringLiteral("medium")));
}

int SkinManager::get_size(const QString &name) const
{
    // Unknown sizes are 0.
    return lookup(theme::sizes(), name, 0);
}

int SkinManager::get_radius(const QString &name) const
{
    return lookup(theme::radii(), name, theme::radii().value(QStringLiteral("medium")));
}

bool SkinManager::is_dark() const
{
    return m_theme_name == theme::DARK;
}

bool SkinManager::is_light() const
{
    return m_theme_name == theme::LIGHT;
}

void SkinManager::set_theme(const QString &name)
{
    if ((name != theme::DARK && name != theme::LIGHT) || name == m_theme_name)
        return;
    switch_to(name);
}

void SkinManager::refresh()
{
    const QString detected = detect_theme();
    // Only a changed answer switches, so a refresh with the same result emits nothing.
    if (detected != m_theme_name)
        switch_to(detected);
}

void SkinManager::switch_to(const QString &name)
{
    // The name is set before the signal so receivers and listeners that ask is_dark() already see
    // the new theme; the signal goes out before the listeners are called.
    m_theme_name = name;
    Q_EMIT theme_changed(name);
    notify_listeners();
}

void SkinManager::add_listener(const void *key, Listener fn) { m_listeners.add(key, std::move(fn)); }

void SkinManager::remove_listener(const void *key) { m_listeners.remove(key); }

bool SkinManager::has_listener(const void *key) const { return m_listeners.contains(key); }

void SkinManager::notify_listeners()
{
    // An empty message comes from a listener that threw something other than a std::exception, or
    // one whose what() is empty.
    m_listeners.notify([](const QString &error) {
        if (error.isEmpty())
            qCWarning(lcSkin) << "theme listener failed";
        else
            qCWarning(lcSkin) << "theme listener failed:" << error;
    });
}

QString SkinManager::detect_theme()
{
    const QString choice = config().theme();
    if (choice == theme::LIGHT || choice == theme::DARK)
        return choice;
    try {
        // A platform with no answer returns an empty optional, and one that throws is logged; both
        // fall through to dark.
        if (const std::optional<bool> dark = platform::system_dark_mode())
            return *dark ? theme::DARK : theme::LIGHT;
    } catch (...) {
        qCWarning(lcSkin) << "system theme query failed";
    }
    // Qt's own palette says nothing about the desktop's choice (Fusion is always light), so a
    // platform without an answer starts dark, the same at start-up and on refresh.
    return theme::DARK;
}

SkinManager &skin_manager()
{
    // Created on first use and never deleted, so it has no parent and no destructor runs at exit.
    static SkinManager *instance = new SkinManager;
    return *instance;
}

// Each free function forwards to the single instance, creating it on the first call.
QString get_color(const QString &token)
{
    return skin_manager().get_color(token);
}
QColor get_qcolor(const QString &token)
{
    return skin_manager().get_qcolor(token);
}
QFont get_font(const QString &name)
{
    return skin_manager().get_font(name);
}
QString get_font_family(const QString &name)
{
    return skin_manager().get_font_family(name);
}
int get_font_size(const QString &name)
{
    return skin_manager().get_font_size(name);
}
int get_spacing(const QString &name)
{
    return skin_manager().get_spacing(name);
}
int get_size(const QString &name)
{
    return skin_manager().get_size(name);
}
int get_radius(const QString &name)
{
    return skin_manager().get_radius(name);
}
bool is_dark_mode()
{
    return skin_manager().is_dark();
}
bool is_light_mode()
{
    return skin_manager().is_light();
}
void set_theme(const QString &name)
{
    skin_manager().set_theme(name);
}
void refresh_theme()
{
    skin_manager().refresh();
}
