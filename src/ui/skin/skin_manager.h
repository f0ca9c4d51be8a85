#pragma once

#include "ui/skin/listener_list.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

// Holds the current user-interface theme ("dark" or "light"), answers token lookups and tells
// its listeners after every switch. One per process, reached through skin_manager(); only the
// GUI thread uses it.
class SkinManager : public QObject
{
    Q_OBJECT

public:
    using Listener = std::function<void()>;

    // Starts in the theme chosen by the settings (or the system's, see detect_theme()).
    explicit SkinManager(QObject *parent = nullptr);

    QString get_color(const QString &token) const;
    QColor get_qcolor(const QString &token) const;
    QFont get_font(const QString &name = QStringLiteral("ui")) const;
    QString get_font_family(const QString &name = QStringLiteral("code")) const;
    int get_font_size(const QString &name = QStringLiteral("ui")) const;
    int get_spacing(const QString &name = QStringLiteral("medium")) const;
    int get_size(const QString &name) const;
    int get_radius(const QString &name = QStringLiteral("medium")) const;

    QString theme_name() const { return m_theme_name; }
    bool is_dark() const;
    bool is_light() const;

    // Ignores anything but "dark" and "light", and the current name. Never writes the settings.
    void set_theme(const QString &name);
    // Re-runs the detection and switches when its answer differs from the current theme.
    void refresh();

    // Listeners are identified by a key (usually the owning object's address) because C++
    // callables have no identity. Adding a key already present does nothing.
    void add_listener(const void *key, Listener fn);
    void remove_listener(const void *key);
    bool has_listener(const void *key) const;
    // Calls every listener in registration order; one that throws is skipped. Also used to
    // restyle at once after an editor font change.
    void notify_listeners();

    // The theme the settings ask for: "light", "dark", or for "system" (and anything else) the
    // platform's answer, and dark where the platform gives none.
    static QString detect_theme();

Q_SIGNALS:
    void theme_changed(const QString &name);

private:
    void switch_to(const QString &name);

    QString m_theme_name;
    ListenerList m_listeners;
};

SkinManager &skin_manager();

QString get_color(const QString &token);
QColor get_qcolor(const QString &token);
QFont get_font(const QString &name = QStringLiteral("ui"));
QString get_font_family(const QString &name = QStringLiteral("code"));
int get_font_size(const QString &name = QStringLiteral("ui"));
int get_spacing(const QString &name = QStringLiteral("medium"));
int get_size(const QString &name);
int get_radius(const QString &name = QStringLiteral("medium"));
bool is_dark_mode();
bool is_light_mode();
void set_theme(const QString &name);
void refresh_theme();
