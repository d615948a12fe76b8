#pragma once

#include <QColor>
#include <QIcon>
#include <QStyle>

// A one-colour version of a standard style icon, with a muted colour for the
// disabled state, so the transport icons match the warm palette.
QIcon tintedIcon(QStyle* style, QStyle::StandardPixmap which, const QColor& colour);
