// ZVSPOpcodeFunction: a target and an action of the second SlimProto
// client, for an opcode's subscribers (the action takes a packet and says
// whether it handled it) and for its status callback (the action builds a
// status report). The target is not owned: once it is gone, nothing is called.
#pragma once

#include "Value.h"

#include <QObject>
#include <QPointer>

#include <functional>

class ZVSPOpcodeFunction {
public:
    using Action = std::function<bool(const Dict& packet)>;
    using StatusAction = std::function<Dict(const QString& event, const Value& timestamp)>;

    ZVSPOpcodeFunction() = default;
    ZVSPOpcodeFunction(QObject* target, Action action) : target_(target), action_(std::move(action)) {}
    ZVSPOpcodeFunction(QObject* target, StatusAction status) : target_(target), status_(std::move(status)) {}
    static ZVSPOpcodeFunction opcodeFunctionWithTarget(QObject* target, Action action) { return {target, std::move(action)}; }

    // Whether the packet was handled; false when the target is gone.
    bool execute(const Dict& packet) const { return target_ && action_ && action_(packet); }
    // The status the action builds; null when the target is gone.
    Dict executeStatusCallbackForEvent(const QString& event, const Value& timestamp) const
    {
        return target_ && status_ ? status_(event, timestamp) : Dict::null();
    }
    // The action is not compared.
    bool isActionForTarget(const QObject* target) const { return target_ == target; }

private:
    QPointer<QObject> target_;
    Action action_;
    StatusAction status_;
};
