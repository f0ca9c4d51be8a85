#include "ui/skin/fonts.h"

#include "core/app_paths.h"
#include "ui/skin/theme.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHash>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcFonts, "qrv.fonts")

QStringList &loaded_fonts()
{
    static QStringList families;
    return families;
}

// The font database needs the GUI application; before it exists there is nothing to ask.
bool have_gui()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

bool contains_family(const QStringList &families, const QString &family)
{
    return families.contains(family, Qt::CaseInsensitive);
}

// fontconfig's generic monospace may name a family it does not itself call fixed-pitch ("Noto
// Sans Mono" from fonts-noto-mono declares no spacing), and Qt then treats it as proportional.
// The system's choice is kept when it really is fixed-pitch; otherwise the shipped and well-known
// programming families come first, then any fixed-pitch family the system has.
QString fixed_pitch_family(const QString &system_choice)
{
    const auto usable = [](const QString &family) {
        return !family.isEmpty() && QFontDatabase::hasFamily(family) &&
               !QFontDatabase::isPrivateFamily(family) && QFontDatabase::isFixedPitch(family);
    };
    if (usable(system_choice))
        return system_choice;
    for (const QStringList &list :
         {builtin_font_families(), system_font_families(), QFontDatabase::families()}) {
        for (const QString &family : list)
            if (usable(family))
                return family;
    }
    return system_choice;
}

// installed_code_family()'s answers; fonts loaded later may change them.
QHash<QString, QString> &resolved_code_families()
{
    static QHash<QString, QString> resolved;
    return resolved;
}

} // namespace

const QStringList &builtin_font_families()
{
    static const QStringList families{
        QStringLiteral("JetBrains Mono"),
        QStringLiteral("Fira Code"),
        QStringLiteral("Source Code Pro"),
        QStringLiteral("Cascadia Code"),
        QStringLiteral("Hack"),
        QStringLiteral("Ubuntu Mono"),
        QStringLiteral("Iosevka"),
        QStringLiteral("Inconsolata"),
    };
    return families;
}

const QStringList &system_font_families()
{
    static const QStringList families{
        QStringLiteral("Menlo"),       QStringLiteral("Monaco"),
        QStringLiteral("Consolas"),    QStringLiteral("SF Mono"),
        QStringLiteral("Courier New"), QStringLiteral("DejaVu Sans Mono"),
    };
    return families;
}

QStringList load_fonts_from(const QString &folder)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists() || !have_gui())
        return loaded_fonts();
    const QStringList files = dir.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
        if (id < 0) {
            qCWarning(lcFonts) << "font file rejected:" << file;
            continue;
        }
        resolved_code_families().clear();
        for (const QString &family : QFontDatabase::applicationFontFamilies(id)) {
            if (!loaded_fonts().contains(family))
                loaded_fonts() << family;
        }
    }
    return loaded_fonts();
}

QStringList init_fonts()
{
    const QStringList loaded = load_fonts_from(app_paths::fonts_dir());
    install_family_substitutes();
    return loaded;
}

void install_family_substitutes()
{
    if (!have_gui())
        return;
    // Qt resolves a missing family through fontconfig's general fallback, which is a
    // proportional font; the generic names later in a style sheet's list are never reached.
    const auto resolved = [](const QString &generic, QFont::StyleHint hint) {
        QFont font(generic);
        font.setStyleHint(hint);
        return QFontInfo(font).family();
    };
    // The names come from the skin's own lists: the code and UI tokens and the system
    // programming families; the generic names among them are what they fall back to.
    const auto named = [](const QStringList &lists) {
        QStringList out;
        for (const QString &list : lists)
            for (const QString &family : theme::split_families(list))
                if (family != QLatin1String("monospace") && family != QLatin1String("sans-serif") &&
                    !out.contains(family))
                    out << family;
        return out;
    };
    const struct
    {
        QStringList families;
        QString generic;
        QFont::StyleHint hint;
    } groups[] = {
        {named(QStringList{theme::fonts().value(QStringLiteral("code")).family_list} +
               system_font_families()),
         QStringLiteral("monospace"), QFont::TypeWriter},
        {named({theme::fonts().value(QStringLiteral("ui")).family_list}),
         QStringLiteral("sans-serif"), QFont::SansSerif},
    };
    for (const auto &group : groups) {
        QString target;
        for (const QString &family : group.families) {
            if (QFontDatabase::hasFamily(family))
                continue;
            if (target.isEmpty()) {
                target = resolved(group.generic, group.hint);
                if (group.hint == QFont::TypeWriter)
                    target = fixed_pitch_family(target);
            }
            if (!target.isEmpty() && QFont::substitutes(family) != QStringList{target})
                QFont::insertSubstitutions(family, {target});
        }
    }
}

QString installed_code_family(const QString &family)
{
    if (!have_gui())
        return family;
    QHash<QString, QString> &resolved = resolved_code_families();
    if (const auto it = resolved.constFind(family); it != resolved.constEnd())
        return *it;
    QString use = family;
    if (!QFontDatabase::hasFamily(family)) {
        const QStringList available = get_available_fonts();
        if (!available.isEmpty()) {
            use = available.constFirst();
        } else {
            QFont generic(QStringLiteral("monospace"));
            generic.setStyleHint(QFont::TypeWriter);
            use = fixed_pitch_family(QFontInfo(generic).family());
        }
    }
    resolved.insert(family, use);
    return use;
}

QStringList get_loaded_fonts()
{
    return loaded_fonts();
}

QStringList get_available_fonts()
{
    const QStringList known = have_gui() ? QFontDatabase::families() : QStringList();
    QStringList out;
    for (const QString &family : builtin_font_families()) {
        if (contains_family(known, family) || contains_family(loaded_fonts(), family))
            out << family;
    }
    for (const QString &family : system_font_families()) {
        if (contains_family(known, family) && !out.contains(family))
            out << family;
    }
    return out;
}
