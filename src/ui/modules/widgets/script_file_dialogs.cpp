#include "ui/modules/widgets/script_file_dialogs.h"

#include <QFileDialog>

namespace script_file_dialogs {

namespace {

Chooser &installed()
{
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
    if (installed())
        return installed()(Kind::Save, title, filter);
    return QFileDialog::getSaveFileName(parent, title, QString(), filter);
}

void set_chooser(Chooser chooser)
{
    installed() = std::move(chooser);
}

} // namespace script_file_dialogs
