#include "ui/main/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

namespace qv::ui {

namespace {
constexpr int kTimeoutMs = 1000;
constexpr int kMaxText = 255; // what the message box of the first instance shows at most
} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}
SingleInstance::~SingleInstance() = default;

QString SingleInstance::channelName() {
    const QString env = qEnvironmentVariable("QUORVANE_INSTANCE");
    if (!env.isEmpty()) return env;
    const QByteArray home =
        QCryptographicHash::hash(QDir::homePath().toUtf8(), QCryptographicHash::Sha1).toHex();
    return "quorvane-" + QString::fromLatin1(home.left(12));
}

bool SingleInstance::send(const QByteArray& message) {
    QLocalSocket socket;
    socket.connectToServer(channelName());
    if (!socket.waitForConnected(kTimeoutMs)) return false;
    socket.write(message);
    socket.waitForBytesWritten(kTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kTimeoutMs);
    return true;
}

bool SingleInstance::sendText(const QString& text) {
    return send("text:" + text.left(kMaxText).toUtf8());
}

bool SingleInstance::tryBecomePrimary() {
    if (send("restore")) return false;
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption); // only this user may talk to us
    if (!server_->listen(channelName())) {
        // A channel left by a crashed instance: nobody answered above, so it is stale.
        QLocalServer::removeServer(channelName());
        server_->listen(channelName());
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                const QByteArray data = socket->readAll().left(4096);
                if (data == "restore")
                    emit restoreRequested();
                else if (data.startsWith("text:"))
                    emit textReceived(QString::fromUtf8(data.mid(5)).left(kMaxText));
            });
        }
    });
    return true;
}

} // namespace qv::ui
