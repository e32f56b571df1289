// SPDX-License-Identifier: MIT
#pragma once

// A field is never deleted under a frame of its own code. A handler or slot that the field calls
// may run a modal loop (a message box), and that loop delivers whatever deletion is pending,
// the field's own deleteLater() included, in the middle of the field's work and of Qt's frames
// below it. So each frame of the field's own is marked while it runs; a deletion that comes then
// is kept back, and the outermost frame asks for it again as it returns, with an event of ours
// that deletes the field once it is delivered with nothing of the field running. (deleteLater()
// cannot be asked again: from Qt 6.7 on it posts once for an object.) A parent deleted meanwhile
// still deletes the field at once: the frames check with a QPointer before going on.

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QPointer>

#include <utility>

namespace Digbox {

struct PostponedDeletion {
    int running = 0;        // frames of the field's own on the stack
    QPointer<QObject> due;  // the object whose deletion came while they ran

    // The event that deletes the field once nothing of it runs.
    static QEvent::Type eventType()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    // Takes an event of target's: a deletion while frames run is kept back, one of ours with none
    // running deletes target. True when the event was taken; Qt handles the rest.
    bool take(QEvent* event, QObject* target)
    {
        const bool ours = event->type() == eventType();
        if (!ours && event->type() != QEvent::DeferredDelete)
            return false;
        if (running > 0) {
            due = target;
            return true;
        }
        if (ours)
            delete target; // as Qt deletes on DeferredDelete: nothing of it is touched afterwards
        return ours;
    }

    // Asks for target's deletion with our event. Unlike DeferredDelete, Qt sends no event left
    // over when its loop ends: the application's end sends ours first.
    static void post(QObject* target)
    {
        static QPointer<QCoreApplication> watched;
        if (QCoreApplication* application = QCoreApplication::instance(); application && watched != application) {
            watched = application;
            QObject::connect(application, &QCoreApplication::aboutToQuit, application,
                             [] { QCoreApplication::sendPostedEvents(nullptr, eventType()); });
        }
        QCoreApplication::postEvent(target, new QEvent(eventType()));
    }

    // Marks a frame of the field's own code while it lives. owner holds the PostponedDeletion.
    class Frame {
    public:
        Frame(QObject* owner, PostponedDeletion& deletion) : m_owner(owner), m_deletion(&deletion)
        {
            ++deletion.running;
        }
        ~Frame()
        {
            if (!m_owner || --m_deletion->running != 0)
                return;
            if (QObject* target = std::exchange(m_deletion->due, nullptr))
                post(target);
        }
        Frame(const Frame&) = delete;
        Frame& operator=(const Frame&) = delete;

    private:
        QPointer<QObject> m_owner;
        PostponedDeletion* m_deletion;
    };
};

} // namespace Digbox
