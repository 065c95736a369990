/*
 * Edits a filter expression as plain text and lets the user build it by dragging pieces from four
 * lists. The event filter turns a press and a move on a list into a drag that carries the list's
 * objectName; the expression box looks the list up by that name and hands it to dropList, which
 * appends the piece. current_ holds the result for the caller and changes only when OK is accepted
 * or the text is saved as default. Every way of closing passes through done(), which stores the
 * placement.
 */
#include "ui/dialogs/custom_filter_form.h"

#include "core/custom_filter.h"
#include "core/settings_store.h"
#include "ui/widgets/help.h"
#include "ui/widgets/window_placement.h"

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::ui {

const char* const TCustomFilterForm::kListMimeType = "application/x-quorvane-filter-list";

namespace {

// The expression box: a dragged list appends its piece at the end, whatever the drop point;
// ordinary text still drops where it falls.
class FilterMemo : public QPlainTextEdit {
  public:
    FilterMemo(TCustomFilterForm* form, QWidget* parent) : QPlainTextEdit(parent), form_(form) {}

  protected:
    // Without this the box would refuse the drag before insertFromMimeData is ever asked.
    bool canInsertFromMimeData(const QMimeData* source) const override {
        return source->hasFormat(TCustomFilterForm::kListMimeType) ||
               QPlainTextEdit::canInsertFromMimeData(source);
    }
    // The dragged data names the list rather than holding its text, so the piece is taken from the
    // list's state at the drop. A name that matches no combo box of the form inserts nothing.
    void insertFromMimeData(const QMimeData* source) override {
        if (!source->hasFormat(TCustomFilterForm::kListMimeType))
            return QPlainTextEdit::insertFromMimeData(source);
        const QString name = QString::fromUtf8(source->data(TCustomFilterForm::kListMimeType));
        if (auto* list = form_->findChild<QComboBox*>(name)) form_->dropList(list);
    }

  private:
    TCustomFilterForm* form_;
};

} // namespace

// The window flags give a title bar without a close button, so the window is left by OK, Cancel or
// Escape.
TCustomFilterForm::TCustomFilterForm(core::SettingsStore& settings, const QString& currentFilter,
                                     QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), settings_(settings),
      current_(currentFilter) {
    setObjectName("TCustomFilterForm");
    setWindowTitle("Custom Filter");
    auto* layout = new QVBoxLayout(this);
    CustomFilterMemo = new FilterMemo(this, this);
    CustomFilterMemo->setObjectName("CustomFilterMemo");
    CustomFilterMemo->setPlainText(currentFilter);
    CustomFilterMemo->setToolTip(
        "Drag a field, an operator, a value and a connector here, or type the expression");
    layout->addWidget(CustomFilterMemo, 1);

    auto* lists = new QGridLayout;
    // Builds one captioned list in the given grid column. The name matters beyond styling: it is
    // the key by which a drop finds the list again through findChild.
    auto list = [this, lists](const char* name, const QString& caption, int column, bool editable) {
        auto* c = new QComboBox(this);
        c->setObjectName(name);
        c->setEditable(editable);
        // Text typed into the box and confirmed with Enter is not added to the list's items.
        if (editable) c->setInsertPolicy(QComboBox::NoInsert);
        c->setToolTip("Drag onto the expression to add it");
        auto* label = new QLabel(caption, this);
        label->setBuddy(c);
        lists->addWidget(label, 0, column);
        lists->addWidget(c, 1, column);
        // A press and a short move on the list (or its text) starts the drag.
        c->installEventFilter(this);
        // An editable list's text is a child widget that gets its own mouse events, so it needs
        // the filter as well.
        if (c->lineEdit()) c->lineEdit()->installEventFilter(this);
        return c;
    };
    FieldsComboBox = list("FieldsComboBox", "Field:", 0, false);
    FieldsComboBox->addItems(core::customFilterFields());
    FieldsComboBox->setCurrentIndex(0);
    OperatorComboBox = list("OperatorComboBox", "Operator:", 1, true);
    OperatorComboBox->addItems(core::customFilterOperators());
    OperatorComboBox->setEditText("=");
    // Gets no items here; the user types the value.
    ValueComboBox = list("ValueComboBox", "Value:", 2, true);
    ConjunctionComboBox = list("ConjunctionComboBox", "Connector:", 3, true);
    ConjunctionComboBox->addItems(core::customFilterConnectors());
    ConjunctionComboBox->setEditText(".AND.");
    layout->addLayout(lists);
    // Nothing else tells that the lists are dragged, as the import window's hint tells of its fields.
    auto* hint = new QLabel("Drag a field, an operator, a value and a connector onto the expression, or type "
                            "it there.",
                            this);
    hint->setObjectName("DragHintLabel");
    hint->setWordWrap(true);
    layout->addWidget(hint);

    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    ClearButton = button("ClearButton", "&Clear");
    SaveButton = button("SaveButton", "&Save as Default Custom Filter");
    SaveButton->setDefault(true); // Enter outside the text box
    buttons->addStretch();
    OKButton = button("OKButton", "OK");
    CancelButton = button("CancelButton", "Cancel");
    HelpButton = button("HelpButton", "Help");
    layout->addLayout(buttons);
    resize(520, 260);

    connect(ClearButton, &QPushButton::clicked, this, &TCustomFilterForm::ClearButtonClick);
    connect(SaveButton, &QPushButton::clicked, this, &TCustomFilterForm::SaveButtonClick);
    connect(OKButton, &QPushButton::clicked, this, [this] {
        const QString text = CustomFilterMemo->toPlainText();
        if (checkExpression) {
            // A returned position means the text was refused. In a text of 10 characters, 4
            // selects the fifth character, while -1 or anything from 10 up puts the cursor at the
            // end with nothing selected.
            if (const auto at = checkExpression(text)) {
                // The user mends the text where it went wrong, without typing it again.
                QTextCursor cursor(CustomFilterMemo->document());
                cursor.setPosition(std::clamp(*at < 0 ? int(text.size()) : *at, 0, int(text.size())));
                if (*at >= 0 && *at < text.size())
                    cursor.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor);
                CustomFilterMemo->setTextCursor(cursor);
                CustomFilterMemo->setFocus();
                return;
            }
        }
        // Reached only when the check passed or none is set, so a refused text never gets into
        // current_.
        current_ = text;
        accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(Rejected); });
    connect(HelpButton, &QPushButton::clicked, this, [] { showHelpTopic(1020); });
}

// Finds the kind of piece by comparing the pointer with the four lists; any other combo box is
// ignored. The kind goes to customFilterDropText along with the list's current text, which may be
// typed rather than picked.
void TCustomFilterForm::dropList(QComboBox* list) {
    core::FilterDropSource source = core::FilterDropSource::Field;
    if (list == OperatorComboBox)
        source = core::FilterDropSource::Operator;
    else if (list == ValueComboBox)
        source = core::FilterDropSource::Value;
    else if (list == ConjunctionComboBox)
        source = core::FilterDropSource::Connector;
    else if (list != FieldsComboBox)
        return;
    // A separate cursor on the same document, so the user's own cursor position does not decide
    // where the piece lands.
    QTextCursor end(CustomFilterMemo->document());
    end.movePosition(QTextCursor::End);
    end.insertText(core::customFilterDropText(source, list->currentText()));
    // Moves the visible cursor behind the new piece, so typing goes on from there.
    CustomFilterMemo->setTextCursor(end);
}

// Empties only the box. current_ keeps its value, so Clear followed by Cancel still returns the
// earlier filter.
void TCustomFilterForm::ClearButtonClick() {
    CustomFilterMemo->clear();
}

// Leaves the window open. Since current_ is set here, a later Cancel returns the saved text and
// not the one the window was opened with.
void TCustomFilterForm::SaveButtonClick() {
    current_ = CustomFilterMemo->toPlainText();
    core::writeDefaultCustomFilter(settings_, current_);
}

// Watches the four lists and the line edits inside the editable ones, and treats both as the same
// list. pressedList_ is set by a left press and cleared by a release or the start of a drag, so it
// tells whether a move may still become a drag.
bool TCustomFilterForm::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    auto* list = qobject_cast<QComboBox*>(widget);
    // A press on the list itself (not on its text) would open the drop-down at once and take the
    // mouse; it is held back until the button comes up without a drag.
    const bool onList = list != nullptr;
    // A line edit's parent is its combo box; for any other watched object the cast gives null and
    // the event passes on.
    if (!list && widget) list = qobject_cast<QComboBox*>(widget->parentWidget());
    if (!list) return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() != Qt::LeftButton) break;
        // In the watched widget's own coordinates. The widget that took the press also gets the
        // moves that follow, so the two points can be compared.
        pressAt_ = press->position().toPoint();
        pressedList_ = list;
        // A press on the text goes on to the line edit, which needs it to place its cursor.
        if (onList) return true;
        break;
    }
    case QEvent::MouseButtonRelease:
        // The held-back press never reached the list, so a plain click has to open the drop-down
        // by hand.
        if (pressedList_ == list && onList) {
            pressedList_ = nullptr;
            list->showPopup();
            return true;
        }
        pressedList_ = nullptr;
        break;
    case QEvent::MouseMove: {
        auto* move = static_cast<QMouseEvent*>(event);
        // Manhattan length adds both axes: with a start distance of 10, a move of 6 across and 4
        // down starts the drag, and 5 and 4 does not.
        if (pressedList_ != list || !(move->buttons() & Qt::LeftButton) ||
            (move->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance())
            break;
        // Cleared before exec(), which runs its own event loop until the drop; the button's
        // release may never arrive here.
        pressedList_ = nullptr;
        auto* mime = new QMimeData;
        mime->setData(kListMimeType, list->objectName().toUtf8());
        // Plain text lets targets that do not know the list type still take the entry.
        mime->setText(list->currentText());
        // The drag object takes over the mime data, and Qt disposes of the drag itself afterwards.
        auto* drag = new QDrag(list);
        drag->setMimeData(mime);
        drag->exec(Qt::CopyAction);
        return true;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void TCustomFilterForm::showEvent(QShowEvent* event) {
    // Runs on each show made by the program, but not when the window system restores a minimised
    // window, which would undo the user's placement.
    if (!event->spontaneous()) restorePlacement(this, settings_, "FilterView", QSize(520, 260));
    QDialog::showEvent(event);
}

// Saves the placement before the base class hides the window, for OK, Cancel and Escape alike.
void TCustomFilterForm::done(int result) {
    savePlacement(this, settings_, "FilterView");
    QDialog::done(result);
}

} // namespace qv::ui
