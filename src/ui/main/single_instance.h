// One running instance per user: a second start hands its request to the first and ends.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace qv::ui {

class SingleInstance : public QObject {
    Q_OBJECT
  public:
    // QUORVANE_INSTANCE names the channel (tests run side by side); otherwise one per user.
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString channelName();
    // True when this is the first instance (it now listens); false when another one answered,
    // in which case that one was asked to come to the front and, with `file` given, to open it.
    bool tryBecomePrimary(const QString& file = {});
    // Sends a text for the running instance to show; false when none runs.
    static bool sendText(const QString& text);

  signals:
    void restoreRequested();
    void textReceived(const QString& text);
    // Another start of the program was given this file (an absolute path).
    void openRequested(const QString& file);

  private:
    static bool send(const QByteArray& message);
    bool listen();
    void received(const QByteArray& message);
    QLocalServer* server_ = nullptr;
};

} // namespace qv::ui
