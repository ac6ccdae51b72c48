#pragma once

#include <QTcpServer>

// Listens for the answerer's connection and hands it over as an unbuffered
// socket, which reads and writes straight to the kernel: the peer keeps its
// own bounded buffer instead of the socket's growing one.
class LoopbackServer : public QTcpServer
{
    Q_OBJECT

public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr socketDescriptor) override;
};
