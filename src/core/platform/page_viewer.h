#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <functional>

namespace platform {

// Whether the desktop's opener has something to show a web page with. Without a desktop
// session, a browser named in $BROWSER or one of the browser alternatives every packaged browser
// registers, xdg-open falls back to tools that ask on a terminal nobody sees and never return,
// so the page would never show and the user never hear where it is.
bool has_page_viewer(const QProcessEnvironment &environment,
                     const std::function<QString(const QString &name)> &find_executable);

} // namespace platform
