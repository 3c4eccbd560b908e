#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

#include "core/geometry.h"

namespace pendrel {

// The desktop's services this program talks to over the session bus are activatable where
// their packages are installed, also on desktops they do not serve: a call that started one
// would bring a stranger's daemon up. Every call goes out without starting its service, and
// whether a service runs is asked of the bus itself.

// A method call to `service` that never starts it.
QDBusMessage CallWithoutStarting(const QString& service, const QString& path,
                                 const QString& interface, const QString& method,
                                 const QList<QVariant>& arguments = {});

// The same call, sent and waited for at most `timeoutMs`: the answer, or an error message.
QDBusMessage AskWithoutStarting(const QDBusConnection& bus, const QString& service,
                                const QString& path, const QString& interface,
                                const QString& method, const QList<QVariant>& arguments,
                                int timeoutMs);

// Whether `name` has an owner on `bus` now, asked of the bus (NameHasOwner); false without a
// bus or an answer within `timeoutMs`.
bool NameHasOwner(const QDBusConnection& bus, const QString& name, int timeoutMs);

// The unique name that owns `name` now (whose signals count, and whose leaving ends what it
// serves); empty when none does or the bus did not answer within `timeoutMs`.
QString NameOwner(const QDBusConnection& bus, const QString& name, int timeoutMs);

// The monitor a screen-cast stream records, as mutter's streams and the portal's describe it:
// its "position" (ii) and "size" (ii) in the compositor's layout. Nothing unless both are
// there (where `positionOptional`, a stream without a position lies at the origin) and the
// size is positive.
std::optional<Rect> StreamArea(const QVariantMap& properties, bool positionOptional = false);

}  // namespace pendrel
