/*
 * Produces the paths for opening and saving scripts, either through a chooser installed with
 * set_chooser or through QFileDialog when none is installed. Every save path, from either source,
 * passes through with_lua_suffix, so both get the same extension rule.
 */
#include "ui/modules/widgets/script_file_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>

namespace script_file_dialogs {

namespace {

Chooser &installed()
{
    // A function-local static, so it starts empty and is shared by every call, which makes the
    // system dialogs the default until a chooser is installed.
    static Chooser chooser;
    return chooser;
}

} // namespace

QString open_path(QWidget *parent, const QString &title, const QString &filter)
{
    if (installed())
        return installed()(Kind::Open, title, filter);
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

QString save_path(QWidget *parent, const QString &title, const QString &filter)
{
    QString path;
    if (installed()) {
        path = installed()(Kind::Save, title, filter);
    } else {
        // The dialog adds the extension itself, so its question about replacing a file is
        // asked for the name that will be written.
        QFileDialog dialog(parent, title, QString(), filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(QStringLiteral("lua"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().constFirst();
    }
    return with_lua_suffix(path);
}

QString with_lua_suffix(const QString &path)
{
    // Example: "a/run" and "a/run." both become "a/run.lua", while "a/run.txt" and an empty
    // (cancelled) path come back unchanged.
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path.endsWith(QLatin1Char('.')) ? path + QStringLiteral("lua")
                                           : path + QStringLiteral(".lua");
}

void set_chooser(Chooser chooser)
{
    installed() = std::move(chooser);
}

} // namespace script_file_dialogs
