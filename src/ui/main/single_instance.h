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
    // in which case that one was asked to come to the front.
    bool tryBecomePrimary();
    // Sends a text for the running instance to show; false when none runs.
    static bool sendText(const QString& text);

  signals:
    void restoreRequested();
    void textReceived(const QString& text);

  private:
    static bool send(const QByteArray& message);
    QLocalServer* server_ = nullptr;
};

} // namespace qv::ui
