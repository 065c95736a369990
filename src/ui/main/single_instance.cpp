#include "ui/main/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <memory>

namespace qv::ui {

namespace {
constexpr int kTimeoutMs = 1000;
constexpr int kMaxText = 255;            // what the message box of the first instance shows at most
constexpr qsizetype kMaxMessage = 65536; // more than any path; a peer sending more is cut off
// Each message ends with a NUL: no path or argument can hold one, and a message cut short by a
// sender that died is never taken for a whole one.
constexpr char kEnd = '\0';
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
    socket.write(message + kEnd);
    const bool written = socket.waitForBytesWritten(kTimeoutMs) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kTimeoutMs);
    return written;
}

bool SingleInstance::sendText(const QString& text) {
    return send("text:" + text.left(kMaxText).toUtf8());
}

bool SingleInstance::tryBecomePrimary(const QString& file) {
    const QByteArray request = file.isEmpty() ? QByteArray("restore") : "open:" + file.toUtf8();
    if (send(request)) return false;
    if (listen()) return true;
    // Someone else listens now: another start that raced this one. It takes the request.
    if (send(request)) return false;
    // A channel left by a crashed instance: nobody answered, so it is stale.
    QLocalServer::removeServer(channelName());
    listen();
    return true;
}

bool SingleInstance::listen() {
    if (!server_) {
        server_ = new QLocalServer(this);
        server_->setSocketOptions(QLocalServer::UserAccessOption); // only this user may talk to us
        connect(server_, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* socket = server_->nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                auto take = [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    qsizetype end;
                    while ((end = buffer->indexOf(kEnd)) >= 0) {
                        const QByteArray message = buffer->left(end);
                        buffer->remove(0, end + 1);
                        received(message);
                    }
                    if (buffer->size() > kMaxMessage) socket->abort();
                };
                connect(socket, &QLocalSocket::readyRead, this, take);
                connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                take(); // what arrived before the connections were made
            }
        });
    }
    return server_->listen(channelName());
}

void SingleInstance::received(const QByteArray& message) {
    if (message == "restore")
        emit restoreRequested();
    else if (message.startsWith("text:"))
        emit textReceived(QString::fromUtf8(message.mid(5)).left(kMaxText));
    else if (message.startsWith("open:") && message.size() > 5)
        emit openRequested(QString::fromUtf8(message.mid(5)));
}

} // namespace qv::ui
