#pragma once

#include "formats/custom_format.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The one registry of code formats and of the current format, with each format's stored settings
// (section "CF_" + name). Scripted formats come from an installed discovery; when it yields none,
// the two built-in formats are registered instead.
class FormatManager : public QObject
{
    Q_OBJECT

public:
    using FormatPtr = std::shared_ptr<CustomFormat>;
    // Makes the scripted formats in discovery order. Failures of single files are the
    // discovery's to log and skip; throwing reports that discovery as a whole failed.
    using Discovery = std::function<QList<FormatPtr>()>;

    // The discovery the process-wide manager runs when it is first used. Install it before that.
    static void set_discovery(Discovery discovery);
    static FormatManager &get_instance();

    // An empty registry; discover() fills it.
    explicit FormatManager(QObject *parent = nullptr);

    // Registers what `discovery` yields (formats without a name are skipped), or the two
    // built-ins when it yields none or throws; then restores the selected format.
    void discover(const Discovery &discovery);

    // Stores the format under its name (replacing one of the same name in place), loads its
    // stored settings and makes it current when there is no current format.
    void register_format(const FormatPtr &format);
    bool unregister(const QString &name);
    FormatPtr get(const QString &name) const;
    QList<FormatPtr> get_all() const;
    QStringList get_names() const;
    FormatPtr current() const;
    // Makes a registered format current and remembers the choice; an unknown name changes nothing.
    bool set_current(const QString &name);

    void load_format_config(CustomFormat &format) const;
    void save_format_config(const CustomFormat &format);

Q_SIGNALS:
    void format_registered(const QString &name);
    void format_unregistered(const QString &name);
    // The new current format's name, or the empty text when none is left.
    void current_format_changed(const QString &name);
    void format_config_saved(const QString &name);

private:
    void register_builtins();
    void make_current(const FormatPtr &format);
    qsizetype index_of(const QString &name) const;

    QList<FormatPtr> m_formats;
    FormatPtr m_current;
};

FormatManager &get_format_manager();
