/*
 * A borderless, transparent, read-only line edit whose double click first gets the base handling
 * and then emits double_clicked.
 */
#include "ui/modules/color_picker/clickable_line_edit.h"

ClickableLineEdit::ClickableLineEdit(QWidget *parent) : QLineEdit(parent)
{
    setReadOnly(true);
    setCursor(Qt::IBeamCursor);
    setFrame(false);
    setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; }"));
}

void ClickableLineEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    Q_EMIT double_clicked();
}
