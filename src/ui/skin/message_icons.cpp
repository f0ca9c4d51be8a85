/*
 * Draws a message-box badge: the kind picks a colour token and glyph, then a circle in that colour
 * is filled and the glyph drawn over it in white bold.
 */
#include "ui/skin/message_icons.h"

#include "ui/skin/skin_manager.h"

#include <QGuiApplication>
#include <QPainter>

QPixmap message_icon(QMessageBox::Icon kind, int size)
{
    QString token;
    QString glyph;
    switch (kind) {
    case QMessageBox::Question:
        token = QStringLiteral("btn_primary_bg");
        glyph = QStringLiteral("?");
        break;
    case QMessageBox::Information:
        token = QStringLiteral("log_info");
        glyph = QStringLiteral("i");
        break;
    case QMessageBox::Warning:
        token = QStringLiteral("marker_warning");
        glyph = QStringLiteral("!");
        break;
    case QMessageBox::Critical:
        token = QStringLiteral("status_error");
        glyph = QStringLiteral("×");
        break;
    default:
        // NoIcon, or any other kind, gives a null pixmap.
        return QPixmap();
    }
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // Sized in device pixels but painted in logical units so it stays sharp on dense screens; with
    // no GUI application the ratio is 1.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(get_qcolor(token));
    painter.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    QFont font = painter.font();
    font.setBold(true);
    // Five eighths of the badge: 20 px at the default 32.
    font.setPixelSize(size * 5 / 8);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, glyph);
    return pixmap;
}
