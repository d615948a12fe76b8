/*
 * Works out where a window goes from plain rectangles, without touching a widget or screen. The
 * margins read from a saved state can be passed on to the test for fitting and to the fitting
 * itself.
 */
#include "ui/core/windowplacement.h"

#include <QDataStream>
#include <QtGlobal>

QMargins WindowPlacement::savedFrameMargins(const QByteArray& savedGeometry) {
    // The state begins with a magic number, the format's major and minor
    // version, then the frame geometry and the normal (client) geometry.
    constexpr quint32 magic = 0x1D9D0CB;
    QDataStream stream(savedGeometry);
    stream.setVersion(QDataStream::Qt_4_0);
    quint32 storedMagic = 0;
    quint16 major = 0, minor = 0;
    QRect frame, normal;
    stream >> storedMagic >> major >> minor >> frame >> normal;
    // Short input shows up in the stream status, after all reads. The containment test also keeps
    // the four margins from being negative.
    if (stream.status() != QDataStream::Ok || storedMagic != magic || major < 1 || major > 3 ||
        !frame.isValid() || !normal.isValid() || !frame.contains(normal))
        return {};
    return {normal.left() - frame.left(), normal.top() - frame.top(),
            frame.right() - normal.right(), frame.bottom() - normal.bottom()};
}

bool WindowPlacement::fits(const QRect& client, const QMargins& frame, const QRect& available) {
    return available.contains(client.marginsAdded(frame));
}

QRect WindowPlacement::fitted(const QRect& client, const QMargins& frame, const QRect& available,
                              const QSize& minimum) {
    const QSize room(available.width() - frame.left() - frame.right(),
                     available.height() - frame.top() - frame.bottom());
    // The minimum is applied last and so wins over the room: on a 700 x 400 screen a 780 x 500
    // minimum stays, and the halves below become -40 and -50, which lets the window stick out
    // equally on both sides.
    const QSize size = client.size().boundedTo(room).expandedTo(minimum);
    const QSize outer(size.width() + frame.left() + frame.right(),
                      size.height() + frame.top() + frame.bottom());
    // Integer halves, as a window manager centres.
    const QPoint frameTopLeft(available.left() + (available.width() - outer.width()) / 2,
                              available.top() + (available.height() - outer.height()) / 2);
    return {frameTopLeft + QPoint(frame.left(), frame.top()), size};
}
