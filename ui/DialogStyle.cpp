#include "ui/DialogStyle.h"

#include <QApplication>
#include <QString>

void UseDialogStyle() {
    QApplication::setStyle(QStringLiteral("Fusion"));
}
