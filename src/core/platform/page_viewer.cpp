/*
 * Checks first for a desktop session or browser named in the environment, then for the browser
 * alternatives on the path through the injected lookup.
 */
#include "core/platform/page_viewer.h"

namespace platform {

bool has_page_viewer(const QProcessEnvironment &environment,
                     const std::function<QString(const QString &name)> &find_executable)
{
    for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "BROWSER"}) {
        // A variable holding only whitespace counts as unset.
        if (!environment.value(QLatin1String(name)).trimmed().isEmpty())
            return true;
    }
    for (const char *program : {"x-www-browser", "www-browser"}) {
        if (!find_executable(QLatin1String(program)).isEmpty())
            return true;
    }
    return false;
}

} // namespace platform
