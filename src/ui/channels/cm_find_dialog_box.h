// The Channel Manager's find window: the main window's find window with the channel fields
// (Frequency, AlphaTag, User, Class, Service) in place of the talkgroup ones.
#pragma once

#include "channels/channel_find.h"
#include "ui/dialogs/find_dialog_box.h"

namespace qv::ui {

class TMyCMFindDialogBox : public TMyFindDialogBox {
    Q_OBJECT
  public:
    TMyCMFindDialogBox(const QStringList& users, const QStringList& classes, QWidget* parent = nullptr);

    QLineEdit* FindFrequencyEdit; // the shared window's talkgroup edit
    QLineEdit* FindAlphaTagEdit;  // its channel name edit

    channels::ChannelFindCriteria channelCriteria() const;

  private:
    // A criterion typed into a field empties and disables "Any Field".
    void criterionChanged(const QString& text);
};

} // namespace qv::ui
