/*
 * Sets Fusion as the application style, with that style's own standard palette.
 */
#include "ui/DialogStyle.h"

#include <QApplication>
#include <QString>
#include <QStyle>

void UseDialogStyle() {
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(QApplication::style()->standardPalette());
}
