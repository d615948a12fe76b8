/*
 * Recolours a standard style icon by using its alpha as a stencil, once per icon mode.
 */
#include "ui/style/tintedicon.h"

#include <QPainter>
#include <QPixmap>

namespace {

QPixmap tinted(const QIcon& source, const QColor& colour) {
    // Painted into a fixed 32 x 32 canvas: a style may only have smaller sizes.
    QPixmap pixmap(32, 32);
    // A new pixmap starts uninitialised, and stray alpha would take the colour too.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    source.paint(&painter, pixmap.rect());
    // From here the fill is scaled by the alpha already painted, so soft edges survive.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), colour);
    return pixmap;
}

} // namespace

QIcon tintedIcon(QStyle* style, QStyle::StandardPixmap which, const QColor& colour) {
    const QIcon source = style->standardIcon(which);
    QIcon icon;
    icon.addPixmap(tinted(source, colour), QIcon::Normal, QIcon::Off);
    // Without this pixmap Qt would derive the disabled look from the normal one.
    icon.addPixmap(tinted(source, QColor(QStringLiteral("#a18c96"))), QIcon::Disabled, QIcon::Off);
    return icon;
}
