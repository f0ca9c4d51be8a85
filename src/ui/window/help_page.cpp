/*
 * Opens the help page in the desktop browser. An address stored under Help/docsUrl wins over the
 * installed docs/index.html, and the installed file is checked for only when no address is stored.
 * When opening reports failure, an info box gives the page's location so the user can open it by
 * hand.
 */
#include "ui/window/help_page.h"

#include "core/app_paths.h"
#include "core/config.h"
#include "core/platform/platform.h"
#include "ui/modules/dialogs/message_dialogs.h"

#include <QFileInfo>
#include <QUrl>
#include <QWidget>

namespace {

const QString DOCS_SECTION = QStringLiteral("Help");
const QString DOCS_KEY = QStringLiteral("docsUrl");
const QString TITLE = QStringLiteral("帮助");

} // namespace

void open_help_page(QWidget *window)
{
    const QString stored = config().get_string(DOCS_SECTION, DOCS_KEY).trimmed();
    const QString local = app_paths::docs_dir() + QStringLiteral("/index.html");
    if (stored.isEmpty() && !QFileInfo(local).isFile()) {
        show_warning(window, TITLE, QStringLiteral("找不到帮助页面：\n") + local);
        return;
    }
    // A stored address is taken as a URL as written, not as a file path.
    const QUrl url = stored.isEmpty() ? QUrl::fromLocalFile(local) : QUrl(stored);
    const QString where = stored.isEmpty() ? QStringLiteral("帮助页面位于：\n") + local
                                           : QStringLiteral("帮助页面的地址：\n") + stored;
    platform::open_url_reporting(url, window, [window, where](bool opened) {
        if (!opened)
            show_info(window, TITLE,
                      QStringLiteral("没有找到可以打开网页的程序。\n\n") + where +
                          QStringLiteral("\n\n请用浏览器打开它。"));
    });
}
