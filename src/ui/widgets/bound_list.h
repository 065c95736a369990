// A list control bound to one field of the current record. It shows the stored value as it is,
// empty included, and a value its entries do not hold; the record changes only when the user types
// into the box or picks an entry. Filling the entries or showing a record writes nothing, so
// opening a window never puts a record into edit mode.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QComboBox;

namespace qv::ui {

class BoundList : public QObject {
    Q_OBJECT
  public:
    // `combo` keeps its editable or pick-only kind; the BoundList is its child.
    explicit BoundList(QComboBox* combo);

    QComboBox* combo() const { return combo_; }
    // Replaces the entries; what is shown stays. An entry may store another text than it shows
    // (a step size of ".0000" shown as "0.0 (Auto)"): `stored` then holds the stored forms.
    void setItems(const QStringList& shown, const QStringList& stored = {});
    // Shows a stored value: a pick-only list selects the entry holding it (case ignored) and shows a
    // value no entry holds as it is; an editable one shows the text.
    void show(const QString& value);
    // The value the control holds now, in its stored form.
    QString value() const;

  signals:
    // The user typed or picked a value other than the one shown; `value` is its stored form.
    void picked(const QString& value);

  private:
    void userChanged(const QString& value);
    QString storedAt(int index) const;

    QComboBox* combo_;
    QString shown_;
    bool updating_ = false;
};

} // namespace qv::ui
