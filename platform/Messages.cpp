/*
 * Carries window-style messages on Qt events, with a registry that gives each message name its own
 * event type. PostMessage queues an event and SendMessage delivers one at once and hands back its
 * result. PostCommand packs a command id and a count into one parameter, and an event filter on
 * the application unpacks them and runs the command on the receiver. That filter has to be
 * installed on the user-interface thread before a command posted from a worker can be dispatched.
 */
#include "platform/Messages.h"

#include "platform/CmdTarget.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

#include <map>
#include <mutex>
#include <set>
#include <string>

namespace {

// One mutex guards all three containers, since messages may be registered and looked up from
// different threads.
struct MessageRegistry {
    std::mutex lock;
    std::map<std::string, int> types;
    std::set<int> registered;
    std::set<int> privateTypes;
};

MessageRegistry& Registry()
{
    static MessageRegistry registry;
    return registry;
}

UINT Register(const char* name, bool isPrivate)
{
    MessageRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto found = registry.types.find(name);
    if (found == registry.types.end()) {
        const int type = QEvent::registerEventType();
        found = registry.types.emplace(name, type).first;
        registry.registered.insert(type);
    }
    // The private mark stays: registering the same name later through RegisterWindowMessage does
    // not remove it.
    if (isPrivate)
        registry.privateTypes.insert(found->second);
    return static_cast<UINT>(found->second);
}

bool OnUserInterfaceThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

// Runs posted commands on receivers that are command targets.
class CCommandDispatcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (static_cast<UINT>(event->type()) != GetCommandMessage())
            return false;
        const auto* message = dynamic_cast<const CMessageEvent*>(event);
        if (message == nullptr)
            return false;
        if (auto* target = dynamic_cast<CCmdTarget*>(watched)) {
            const WPARAM word = message->wParam;
            AfxDispatchCommand(target, static_cast<UINT>(word & 0xFFFF), CMD_CODE_MENU,
                               static_cast<UINT>((word >> 16) & 0xFFFF));
        }
        // The command message ends here even when the receiver is no command target, so it is then
        // dropped without running anything.
        return true;
    }
};

} // namespace

UINT RegisterWindowMessage(const char* name)
{
    return Register(name, false);
}

UINT RegisterPrivateMessage(const char* name)
{
    return Register(name, true);
}

bool IsRegisteredMessage(int type)
{
    MessageRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    return registry.registered.count(type) != 0;
}

bool IsPrivateMessage(int type)
{
    MessageRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    return registry.privateTypes.count(type) != 0;
}

BOOL PostMessage(QObject* target, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (target == nullptr || !IsRegisteredMessage(static_cast<int>(message)))
        return FALSE;
    // Qt takes ownership of a posted event and deletes it after delivery, so it must be allocated
    // with new.
    QCoreApplication::postEvent(target, new CMessageEvent(message, wParam, lParam, true));
    return TRUE;
}

LRESULT SendMessage(QObject* target, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (target == nullptr || !OnUserInterfaceThread())
        return 0;
    // sendEvent returns only after delivery and does not take ownership, so the event can live on
    // the stack.
    CMessageEvent event(message, wParam, lParam, false);
    QCoreApplication::sendEvent(target, &event);
    return event.m_lResult;
}

UINT GetCommandMessage()
{
    static const UINT message = RegisterWindowMessage("WM_COMMAND");
    return message;
}

BOOL PostCommand(QObject* receiver, UINT nID, UINT nCount)
{
    if (OnUserInterfaceThread())
        InstallCommandDispatch();
    // Id 0x8003 with count 2 becomes 0x00028003, which the filter splits again. Only the low 16
    // bits of each value travel.
    const WPARAM word = (static_cast<WPARAM>(nCount & 0xFFFF) << 16) | (nID & 0xFFFF);
    return PostMessage(receiver, GetCommandMessage(), word, 0);
}

void InstallCommandDispatch()
{
    static CCommandDispatcher* dispatcher = nullptr;
    QCoreApplication* app = QCoreApplication::instance();
    if (dispatcher != nullptr || app == nullptr)
        return;
    dispatcher = new CCommandDispatcher;
    dispatcher->setParent(app);
    app->installEventFilter(dispatcher);
    // The dispatcher is deleted with its parent application; clearing the pointer lets a later
    // application object get a new one.
    QObject::connect(app, &QObject::destroyed, [] { dispatcher = nullptr; });
}
