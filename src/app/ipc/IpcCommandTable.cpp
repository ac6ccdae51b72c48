#include "IpcCommandTable.h"

#include "settings/IpcCommands.h"

#include <QDebug>
#include <QMetaObject>
#include <QObject>

namespace remote::ipc {

const std::vector<IpcCommandTable::Row> &IpcCommandTable::rows()
{
    using D = Direction;
    using S = Secret;
    static const std::vector<Row> table = {
        // From the controller, matched in this order.
        {IPCCommands::START, D::FromController, S::StartMembers, "handleStart"},
        {IPCCommands::DEVICE_INFO, D::FromController, S::None, "handleDeviceInfo"},
        {IPCCommands::BRING_WINDOW_TO_TOP, D::FromController, S::None, "handleBringWindowToTop"},
        {IPCCommands::SHOW, D::FromController, S::None, "handleShow"},
        {IPCCommands::CLOSE, D::FromController, S::None, "handleClose"},

        // To the controller.
        {IPCCommands::AUTH, D::ToController, S::None, nullptr},
        {IPCCommands::READY, D::ToController, S::None, nullptr},
        {IPCCommands::STATUS, D::ToController, S::None, nullptr},
        {IPCCommands::KVR_AUTH_SUCCEEDED, D::ToController, S::None, nullptr},
        {IPCCommands::KVR_AUTH_FAILED, D::ToController, S::None, nullptr},
        {IPCCommands::CONNECTION_DIRECTION, D::ToController, S::None, nullptr},
        {IPCCommands::ABOUT_TO_CLOSE, D::ToController, S::None, nullptr},
        {IPCCommands::SHOW_ABOUT_DIALOG, D::ToController, S::None, nullptr},
        {IPCCommands::LOG_VANTOR, D::ToController, S::Record, nullptr},
        {IPCCommands::LOG_AUDIT, D::ToController, S::Record, nullptr},
        {IPCCommands::LOG_TELVO, D::ToController, S::Record, nullptr},
    };
    return table;
}

const IpcCommandTable::Row *IpcCommandTable::find(const IpcMessage &message)
{
    for (const Row &row : rows()) {
        if (message.isCommand(row.name))
            return &row;
    }
    return nullptr;
}

bool IpcCommandTable::dispatch(QObject &receiver, const IpcMessage &message)
{
    const Row *row = find(message);
    if (!row || row->direction != Direction::FromController || !row->handler)
        return false;
    if (!QMetaObject::invokeMethod(&receiver, row->handler, Qt::DirectConnection,
                                   Q_ARG(QString, message.payload.toString()))) {
        qWarning() << "IPC: no handler" << row->handler << "for" << row->name;
        return false;
    }
    return true;
}

} // namespace remote::ipc
