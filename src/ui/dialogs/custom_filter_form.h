// The custom filter window: fields, operators, values and connectors dragged into the expression.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>

class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace qv::core {
class SettingsStore;
}

namespace qv::ui {

class TCustomFilterForm : public QDialog {
    Q_OBJECT
  public:
    TCustomFilterForm(core::SettingsStore& settings, const QString& currentFilter, QWidget* parent = nullptr);

    QPlainTextEdit* CustomFilterMemo;
    QComboBox* FieldsComboBox;
    QComboBox* OperatorComboBox;
    QComboBox* ValueComboBox;
    QComboBox* ConjunctionComboBox;
    QPushButton* ClearButton;
    QPushButton* SaveButton;
    QPushButton* OKButton;
    QPushButton* CancelButton;
    QPushButton* HelpButton;

    // The program's current custom filter once the window has closed: the text of OK, else the
    // last one saved as default, else the one it was opened with.
    QString currentFilter() const { return current_; }
    // Checks the text on OK: the problem's position when it cannot be a filter (the caller has said
    // why); the window then stays open with the cursor there.
    std::function<std::optional<int>(const QString&)> checkExpression;

    // Appends to the expression what dropping `list` on it appends.
    void dropList(QComboBox* list);
    // The mime type a list carries while dragged; its data is the list's objectName.
    static const char* const kListMimeType;

    void ClearButtonClick();
    void SaveButtonClick();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

  private:
    core::SettingsStore& settings_;
    QString current_;
    QPoint pressAt_;
    QComboBox* pressedList_ = nullptr; // where a drag may start
};

} // namespace qv::ui
