// What the four reference windows share: the navigator and the Pack, close and Help buttons, the
// record fields, the grid of the table below them, the placement kept in the settings, and the
// signal the main window waits for to refresh its lists.
#pragma once

#include "ui/widgets/grid_cursor.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <map>
#include <string>

class QGridLayout;
class QHBoxLayout;
class QPushButton;
class QTableView;
class QVBoxLayout;

namespace qv::core {
class Prompter;
class SettingsStore;
} // namespace qv::core

namespace qv::engine {
class Table;
}

namespace qv::reftables {
class ReferenceTable;
}

namespace qv::ui {

class DBNavigator;
class FieldBinder;
class TableModel;

inline constexpr int kReferenceHelpTopic = 1001;

class ReferenceForm : public QDialog {
    Q_OBJECT
  public:
    // `placementSection` empty: the window does not remember its geometry.
    ReferenceForm(reftables::ReferenceTable& table, core::Prompter& prompter, core::SettingsStore* settings,
                  const QString& placementSection, QWidget* parent);

    engine::Table& table();
    // Grid, fields and buttons follow the table's current record and state.
    void sync();
    // Posts an edit in progress; false when it was refused or failed (the record stays in edit).
    bool postPending();

    DBNavigator* DBNavigator1;
    QPushButton* PackButton;
    QPushButton* CloseButton;
    QPushButton* HelpButton;
    QTableView* DBGrid1;

  signals:
    // The window closed; the main window refills its lists from the tables.
    void closed();

  protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

    // The fields of the current record that are not plain bound controls.
    virtual void loadRecordExtras() {}
    // Called each time the window is shown, before it goes to the first record.
    virtual void prepareToShow() {}
    // Column widths from the field widths, so a 255-character field does not fill the screen.
    void fitColumns();
    void showEngineError(const QString& text);
    void run(const std::function<void()>& action); // engine errors become an error box

    // The control that shows `field` where the binder does not bind it: its label titles the column.
    void setFieldControl(const std::string& field, QWidget* control);
    // A column title of its own, where the control's label is too short to stand alone.
    void setFieldTitle(const std::string& field, const QString& title);

    void NavigatorClick(int button);
    void PackButtonClick();
    void GridRowChanged();

    reftables::ReferenceTable& ref_;
    core::Prompter& prompter_;
    core::SettingsStore* settings_;
    QString placementSection_;
    TableModel* model_;
    FieldBinder* binder_;
    QVBoxLayout* mainLayout_;
    QHBoxLayout* buttonRow_;
    QGridLayout* fields_;
    GridCursor cursor_; // keeps the grid and the fields on the current record

  private:
    // Titles every grid column with its field's label, as the fields above the grid are labelled.
    void titleColumns();
    std::map<QString, QWidget*> fieldControls_; // by upper-case field name
    std::map<QString, QString> fieldTitles_;
    bool titled_ = false;
};

} // namespace qv::ui
