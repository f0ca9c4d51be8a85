#pragma once

#include <QMessageBox>
#include <QPixmap>

// The icons of the message boxes, drawn in the theme's colours: a round badge with "?", "i", "!"
// or "×". Fusion's own are bitmaps of an older desktop that look out of place in either theme.
QPixmap message_icon(QMessageBox::Icon kind, int size = 32);
