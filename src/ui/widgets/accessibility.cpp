#include "ui/widgets/accessibility.h"

#include "ui/widgets/help.h"
#include "ui/widgets/tab_order.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace qv::ui {

namespace {

// What this file set, so that a later pass may renew it and never overwrites a name set by hand.
constexpr char kDerivedName[] = "qvDerivedAccessibleName";
constexpr char kDerivedDescription[] = "qvDerivedAccessibleDescription";
constexpr char kReadingOrder[] = "qvTabInReadingOrder";

// Names and descriptions nothing on screen gives: grids have no caption. Keyed by the window's
// objectName ("*" for any window) and the control's (see matches()).
struct HandWritten {
    const char* window;
    const char* control;
    const char* name;
    const char* description;
};
constexpr HandWritten kHandWritten[] = {
    {"TMainForm", "DBGrid2", "Talkgroups",
     "The records of the open database. Arrow keys move between cells, F2 edits a cell, Tab moves on."},
    {"TChannelManagerForm", "DBGrid1", "Channels",
     "The channels of the open bank file. Arrow keys move between cells, F2 edits a cell, Tab moves on."},
    {"TSystemsForm", "DBGrid1", "Systems", "Every system. Arrow keys move between cells, F2 edits a cell."},
    {"TFrequenciesForm", "DBGrid1", "Frequencies",
     "The frequencies of the chosen system. Arrow keys move between cells, F2 edits a cell."},
    {"TUsersForm", "DBGrid1", "Users", "Every user. Arrow keys move between cells, F2 edits a cell."},
    {"TClassesForm", "DBGrid1", "Classes", "Every class. Arrow keys move between cells, F2 edits a cell."},
    {"TRestoreSnapshotForm", "SnapshotsGrid", "Snapshots", "The snapshots taken, newest first."},
    {"THelpWindow", "HelpBrowser", "Help page", "Tab moves between the links, Enter follows one."},
    {"TColorForm", "ColorListBox", "Colors", "The 32 colors of trunker group files; Enter chooses one."},
    {"TReportConfigurationForm", "ReportTitleHeadingCombobox", "Title heading size", ""},
    {"TReportConfigurationForm", "ReportTitleHeadingCombobox2", "Title 2 heading size", ""},
    // The toolkit's print preview, whose parts have no objectName: keyed by class name.
    {"QPrintPreviewDialog", "QComboBox", "Zoom", "The size of the pages on screen, in percent"},
    {"QPrintPreviewDialog", "LineEdit", "Page", "The page shown; type a page number and press Enter"},
};

// A window or control is matched by its objectName, or, for the toolkit's own windows whose parts
// have none, by its class name.
bool matches(const QWidget* w, const char* key) {
    const QLatin1String k(key);
    return w->objectName() == k ||
           (w->objectName().isEmpty() && k == QLatin1String(w->metaObject()->className()));
}

const HandWritten* handWritten(const QWidget* w) {
    for (const HandWritten& h : kHandWritten)
        if (matches(w, h.control) && (h.window[0] == '*' || matches(w->window(), h.window))) return &h;
    return nullptr;
}

// "Ch. &Name:" reads "Ch. Name".
QString plainCaption(QString text) {
    if (Qt::mightBeRichText(text)) text = QTextDocumentFragment::fromHtml(text).toPlainText();
    text.replace(QLatin1String("&&"), QChar(0x1));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0x1), QLatin1Char('&'));
    text = text.simplified();
    while (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text.trimmed();
}

bool hasWords(const QString& text) {
    for (const QChar c : text)
        if (c.isLetterOrNumber()) return true;
    return false;
}

// A label that names what is next to it, not a sentence: a colon or an Alt key, or a few words on one line.
bool isCaption(const QLabel* label) {
    const QString text = plainCaption(label->text());
    if (text.isEmpty() || label->text().contains(QLatin1Char('\n'))) return false;
    if (label->text().contains(QLatin1Char('&')) || label->text().trimmed().endsWith(QLatin1Char(':')))
        return true;
    return text.size() <= 40 && !text.endsWith(QLatin1Char('.'));
}

// Where `target` (a widget or a layout) sits in `layout` or a layout inside it.
QLayout* ownerOf(QLayout* layout, const QObject* target, int* index) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == target || item->layout() == target) {
            *index = i;
            return layout;
        }
        if (QLayout* inner = item->layout())
            if (QLayout* found = ownerOf(inner, target, index)) return found;
    }
    return nullptr;
}

QLabel* captionAt(QLayoutItem* item) {
    auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
    return label && isCaption(label) ? label : nullptr;
}

QString buttonText(QLayoutItem* item) {
    auto* button = item ? qobject_cast<QAbstractButton*>(item->widget()) : nullptr;
    return button && hasWords(button->text()) ? plainCaption(button->text()) : QString();
}

// What names a field from its place in the layout: a caption label before it (which becomes its
// buddy when it has none), or the check box that switches it on, and in a grid whose first row
// is all labels the column's heading.
struct Caption {
    QLabel* label = nullptr; // beside the field, in its row or just above it
    QString text;            // the label's text, or the text of the check box before the field
    QString heading;         // the column's heading in a grid with a heading row
};

bool isHeadingRow(QGridLayout* grid) {
    if (grid->rowCount() < 2) return false;
    bool any = false;
    for (int c = 0; c < grid->columnCount(); ++c) {
        QLayoutItem* item = grid->itemAtPosition(0, c);
        if (!item) continue;
        if (!qobject_cast<QLabel*>(item->widget())) return false;
        any = true;
    }
    return any;
}

Caption captionBefore(QLayout* root, const QObject* target) {
    Caption caption;
    int index = -1;
    QLayout* owner = ownerOf(root, target, &index);
    if (!owner) return caption;
    if (auto* form = qobject_cast<QFormLayout*>(owner)) {
        int row = -1;
        QFormLayout::ItemRole role;
        form->getItemPosition(index, &row, &role);
        if (role == QFormLayout::FieldRole)
            caption.label = captionAt(form->itemAt(row, QFormLayout::LabelRole));
    } else if (auto* grid = qobject_cast<QGridLayout*>(owner)) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        // A label anywhere before it in the row (past a "Change" box), else the check box just before it.
        for (int c = column - 1; c >= 0 && !caption.label; --c)
            caption.label = captionAt(grid->itemAtPosition(row, c));
        if (!caption.label && column > 0) caption.text = buttonText(grid->itemAtPosition(row, column - 1));
        if (isHeadingRow(grid) && row > 0) {
            auto* heading = qobject_cast<QLabel*>(grid->itemAtPosition(0, column)->widget());
            caption.heading = plainCaption(heading->text());
            if (!caption.label && caption.text.isEmpty() && column > 0)
                caption.text = buttonText(grid->itemAtPosition(row, 0));
        } else if (!caption.label && caption.text.isEmpty() && row > 0 && rowSpan == 1) {
            caption.label = captionAt(grid->itemAtPosition(row - 1, column));
        }
    } else if (auto* box = qobject_cast<QBoxLayout*>(owner)) {
        int i = index - 1;
        while (i >= 0 && owner->itemAt(i)->spacerItem())
            --i;
        if (i >= 0) {
            caption.label = captionAt(owner->itemAt(i));
            if (!caption.label && (box->direction() == QBoxLayout::LeftToRight))
                caption.text = buttonText(owner->itemAt(i));
        } else if (owner != root) {
            // The first thing of a row of its own (a date box with its Today button): the row's caption.
            return captionBefore(root, owner);
        }
    }
    if (caption.label) caption.text = plainCaption(caption.label->text());
    return caption;
}

QLabel* buddyLabelOf(const QWidget* field) {
    for (QLabel* label : field->window()->findChildren<QLabel*>())
        if (label->buddy() == field) return label;
    return nullptr;
}

// The name a field's place gives it; links the caption label to it as its buddy.
QString captionName(QWidget* field) {
    QLabel* buddy = buddyLabelOf(field);
    QWidget* parent = field->parentWidget();
    Caption caption;
    if (parent && parent->layout()) caption = captionBefore(parent->layout(), field);
    if (caption.label && !caption.label->buddy()) {
        // The caption's Alt key now reaches its field, and screen readers read it as the field's label.
        caption.label->setBuddy(field);
        buddy = caption.label;
    }
    QString name = buddy ? plainCaption(buddy->text()) : caption.text;
    if (!caption.heading.isEmpty())
        name = name.isEmpty() ? caption.heading : name + QLatin1String(", ") + caption.heading;
    return name;
}

QGroupBox* groupOf(const QWidget* w) {
    for (QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (auto* group = qobject_cast<QGroupBox*>(p)) return group;
    return nullptr;
}

// The page of a tab widget `w` is on: its tab's text.
QString pageOf(const QWidget* w) {
    for (const QWidget* p = w; p && !p->isWindow(); p = p->parentWidget()) {
        QWidget* up = p->parentWidget();
        auto* tabs = up ? qobject_cast<QTabWidget*>(up->parentWidget()) : nullptr;
        if (tabs && tabs->indexOf(const_cast<QWidget*>(p)) >= 0)
            return plainCaption(tabs->tabText(tabs->indexOf(const_cast<QWidget*>(p))));
    }
    return {};
}

bool buttonNamesItself(const QAbstractButton* b) {
    return hasWords(b->text());
}

bool sharesText(const QAbstractButton* b) {
    const QString text = plainCaption(b->text());
    int same = 0;
    for (QAbstractButton* other : b->window()->findChildren<QAbstractButton*>())
        same += isInteractive(other) && plainCaption(other->text()) == text ? 1 : 0;
    return same > 1;
}

// What the row of `w` is about: its caption, else the control after it ("Change" + "LockOut").
QString rowCaption(QWidget* w) {
    QWidget* parent = w->parentWidget();
    if (!parent || !parent->layout()) return {};
    const Caption caption = captionBefore(parent->layout(), w);
    if (!caption.text.isEmpty()) return caption.text;
    int index = -1;
    QLayout* owner = ownerOf(parent->layout(), w, &index);
    QLayoutItem* next = nullptr;
    if (auto* grid = qobject_cast<QGridLayout*>(owner)) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        next = grid->itemAtPosition(row, column + columnSpan);
    } else if (auto* box = qobject_cast<QBoxLayout*>(owner);
               box && box->direction() == QBoxLayout::LeftToRight) {
        next = index + 1 < box->count() ? box->itemAt(index + 1) : nullptr;
    }
    if (!next || !next->widget()) return {};
    if (auto* label = qobject_cast<QLabel*>(next->widget())) return plainCaption(label->text());
    return buttonText(next);
}

QString deriveName(QWidget* w) {
    if (const HandWritten* h = handWritten(w)) return QString::fromUtf8(h->name);
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        // Qt reads a button's own text, and follows it when it changes; a symbol says nothing.
        if (!buttonNamesItself(b)) return plainCaption(b->toolTip());
        // Several boxes called "Change": each says what it changes.
        if (!sharesText(b)) return {};
        const QString what = rowCaption(b);
        return what.isEmpty() ? QString() : plainCaption(b->text()) + QLatin1Char(' ') + what;
    }
    if (auto* group = qobject_cast<QGroupBox*>(w)) return plainCaption(group->title());
    if (qobject_cast<QTabBar*>(w)) return QObject::tr("Pages");
    if (const QString caption = captionName(w); !caption.isEmpty()) return caption;
    if (QGroupBox* group = groupOf(w)) {
        int fields = 0;
        for (QWidget* c : group->findChildren<QWidget*>())
            fields += isInteractive(c) ? 1 : 0;
        if (fields == 1) return plainCaption(group->title());
    }
    if (auto* e = qobject_cast<QLineEdit*>(w); e && !e->placeholderText().isEmpty())
        return plainCaption(e->placeholderText());
    return plainCaption(w->toolTip());
}

QString buttonRoleDescription(const QAbstractButton* b) {
    auto* box = qobject_cast<QDialogButtonBox*>(b->parentWidget());
    const QString text = plainCaption(b->text()).toLower();
    QDialogButtonBox::ButtonRole role =
        box ? box->buttonRole(const_cast<QAbstractButton*>(b)) : QDialogButtonBox::InvalidRole;
    if (role == QDialogButtonBox::HelpRole || text == QLatin1String("help"))
        return QObject::tr("Opens the help page of this window (F1)");
    if (role == QDialogButtonBox::AcceptRole || text == QLatin1String("ok"))
        return QObject::tr("Applies the choices and closes the window");
    if (role == QDialogButtonBox::RejectRole || text == QLatin1String("cancel"))
        return QObject::tr("Closes the window without applying the choices (Escape)");
    if (text == QLatin1String("close")) return QObject::tr("Closes the window (Escape)");
    if (text.endsWith(QLatin1String("..."))) return QObject::tr("Opens a window");
    return {};
}

QString deriveDescription(QWidget* w, const QString& name) {
    if (const HandWritten* h = handWritten(w); h && h->description[0])
        return QString::fromUtf8(h->description);
    if (!w->whatsThis().isEmpty()) return plainCaption(w->whatsThis());
    if (auto* link = qobject_cast<QCommandLinkButton*>(w); link && !link->description().isEmpty())
        return link->description();
    QStringList parts;
    // Only what stays true: read-only, default button, value and range are states a screen reader
    // reads from the control itself, and they change.
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        if (!e->placeholderText().isEmpty() && plainCaption(e->placeholderText()) != name)
            parts << QObject::tr("Typed as %1").arg(e->placeholderText());
        if (e->maxLength() < 32767) parts << QObject::tr("Up to %n characters", nullptr, e->maxLength());
    } else if (qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w)) {
        parts << QObject::tr("Several lines; Tab moves on");
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        parts << (c->isEditable() ? QObject::tr("Type, or pick from the list with Alt+Down")
                                  : QObject::tr("Pick with the arrow keys, or open the list with Alt+Down"));
    } else if (qobject_cast<QAbstractSpinBox*>(w)) {
        parts << QObject::tr("A number; the Up and Down keys step it");
    } else if (qobject_cast<QTabBar*>(w)) {
        parts << QObject::tr("Ctrl+Tab and Ctrl+Shift+Tab move between the pages");
    } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
        parts << (qobject_cast<QTableView*>(view) ? QObject::tr("Arrow keys move between cells")
                                                  : QObject::tr("Arrow keys move through the list"));
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        const QString role = buttonRoleDescription(b);
        if (!role.isEmpty()) parts << role;
        if (parts.isEmpty() && qobject_cast<QCheckBox*>(b)) parts << QObject::tr("Space turns it on or off");
        if (parts.isEmpty() && qobject_cast<QRadioButton*>(b))
            parts << QObject::tr("Arrow keys choose among the options");
        if (parts.isEmpty() && b->isCheckable()) parts << QObject::tr("Space turns it on or off");
        if (parts.isEmpty()) parts << QObject::tr("Space or Enter presses it");
    }
    if (QGroupBox* group = groupOf(w);
        group && plainCaption(group->title()) != name && !group->title().isEmpty())
        parts << QObject::tr("in %1").arg(plainCaption(group->title()));
    const QString page = pageOf(w);
    if (!page.isEmpty()) parts << QObject::tr("on the %1 page").arg(page);
    if (parts.isEmpty() && qobject_cast<QLineEdit*>(w)) parts << QObject::tr("Text");
    if (!w->window()->windowTitle().isEmpty() && parts.size() == 1 && parts.first() == QObject::tr("Text"))
        parts.first() = QObject::tr("Text box in %1").arg(w->window()->windowTitle());
    return parts.join(QLatin1String(", "));
}

#ifdef Q_OS_UNIX
// On this platform a list box is announced by its value alone unless a label beside it names it
// (Qt passes its accessible name over), so one without a caption label gets an invisible one.
void nameComboByLabel(QComboBox* combo, const QString& name) {
    QWidget* parent = combo->parentWidget();
    if (!parent) return;
    constexpr char kNameLabel[] = "qvComboNameLabel";
    QLabel* own = nullptr;
    for (QObject* o : parent->children())
        if (auto* label = qobject_cast<QLabel*>(o); label && label->buddy() == combo) {
            if (label->objectName() != QLatin1String(kNameLabel)) return; // a caption on screen names it
            own = label;
        }
    if (name.isEmpty()) return;
    if (!own) {
        own = new QLabel(parent);
        own->setObjectName(kNameLabel);
        own->setBuddy(combo);
        own->hide();
    }
    own->setText(name);
}
#endif

// Sets what was derived unless the window set its own; renews what an earlier pass derived.
void apply(QWidget* w, const char* key, const QString& current, const QString& derived,
           void (QWidget::*set)(const QString&)) {
    const QString before = w->property(key).toString();
    if (!current.isEmpty() && current != before) return; // written by hand
    if (derived == current) return;
    (w->*set)(derived);
    w->setProperty(key, derived);
}

void makeControlAccessible(QWidget* w) {
    // Tab moves on from grids and text boxes, so the keyboard never gets stuck in one.
    if (auto* view = qobject_cast<QAbstractItemView*>(w)) view->setTabKeyNavigation(false);
    if (auto* text = qobject_cast<QPlainTextEdit*>(w)) text->setTabChangesFocus(true);
    if (auto* text = qobject_cast<QTextEdit*>(w)) text->setTabChangesFocus(true);
    // A toolbar makes its buttons unreachable by Tab, counting on a menu with the same commands; the
    // print preview's toolbar has no menu, so Tab stops at every button of a toolbar.
    if (auto* tool = qobject_cast<QToolButton*>(w);
        tool && tool->focusPolicy() == Qt::NoFocus && qobject_cast<QToolBar*>(tool->parentWidget()))
        tool->setFocusPolicy(Qt::TabFocus);

    const QString name = deriveName(w);
    apply(w, kDerivedName, w->accessibleName(), name, &QWidget::setAccessibleName);
#ifdef Q_OS_UNIX
    if (auto* combo = qobject_cast<QComboBox*>(w)) nameComboByLabel(combo, combo->accessibleName());
#endif
    // Qt reads the tooltip as the description when none is set, unless the tooltip is the name already.
    const QString shownName = accessibleNameOf(w);
    const bool tooltipNames = !w->toolTip().isEmpty() && plainCaption(w->toolTip()) == shownName;
    const QString description =
        w->toolTip().isEmpty() || tooltipNames ? deriveDescription(w, shownName) : QString();
    apply(w, kDerivedDescription, w->accessibleDescription(), description,
          &QWidget::setAccessibleDescription);

    // The text box of an editable list box is what has the focus, so it carries the list box's name.
    if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit()) {
        QLineEdit* text = combo->lineEdit();
        const QString boxName = combo->accessibleName().isEmpty() ? shownName : combo->accessibleName();
        apply(text, kDerivedName, text->accessibleName(), boxName, &QWidget::setAccessibleName);
        const QString boxDescription = accessibleDescriptionOf(combo);
        apply(text, kDerivedDescription, text->accessibleDescription(), boxDescription,
              &QWidget::setAccessibleDescription);
    }
}

class WindowWatcher : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Show:
            if (watched->isWidgetType()) {
                auto* w = static_cast<QWidget*>(watched);
                // A window as a whole; a control shown later in a window on its own.
                if (w->isWindow()) {
                    // Once, before the dialog takes its first focus: Tab in reading order.
                    if (qobject_cast<QDialog*>(w) && !w->property(kReadingOrder).toBool()) {
                        w->setProperty(kReadingOrder, true);
                        followReadingOrder(w, &isInteractive);
                    }
                    makeAccessible(w);
                } else if (isInteractive(w) && w->window()->windowType() != Qt::Popup) {
                    makeControlAccessible(w);
                }
            }
            break;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier && watched->isWidgetType()) {
                QWidget* from = QApplication::focusWidget();
                showHelpFor(from ? from : static_cast<QWidget*>(watched));
                return true;
            }
            break;
        }
        default:
            break;
        }
        return false;
    }
};

bool isExclusive(const QAbstractButton* b) {
    if (!b->isCheckable()) return false;
    if (const QButtonGroup* group = b->group()) return group->exclusive();
    return b->autoExclusive();
}

bool sameExclusiveGroup(const QAbstractButton* a, const QAbstractButton* b) {
    if (!isExclusive(a) || !isExclusive(b)) return false;
    if (a->group() || b->group()) return a->group() == b->group();
    return a->parentWidget() == b->parentWidget();
}

} // namespace

bool isInteractive(const QWidget* w) {
    if (w->isWindow()) return false;
    // Qt's own parts are named qt_...; a tab widget's tab bar is one of them, and is a control.
    if (w->objectName().startsWith(QLatin1String("qt_")) && !qobject_cast<const QTabBar*>(w)) return false;
    const QWidget* parent = w->parentWidget();
    // Parts of other controls: the text box of a list or number box, a cell editor, tab scroll arrows.
    if (qobject_cast<const QComboBox*>(parent) || qobject_cast<const QAbstractSpinBox*>(parent) ||
        qobject_cast<const QTabBar*>(parent))
        return false;
    if (parent && (qobject_cast<const QAbstractItemView*>(parent) ||
                   qobject_cast<const QAbstractItemView*>(parent->parentWidget())))
        return false;
    if (qobject_cast<const QScrollBar*>(w) || qobject_cast<const QHeaderView*>(w)) return false;
    if (auto* group = qobject_cast<const QGroupBox*>(w)) return group->isCheckable();
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
           qobject_cast<const QTabBar*>(w);
}

void makeAccessible(QWidget* root) {
    // Lists and menus that pop up belong to their control, which is named already.
    if (root->isWindow() && (root->windowType() == Qt::Popup || root->windowType() == Qt::ToolTip)) return;
    if (isInteractive(root)) makeControlAccessible(root);
    QList<QAbstractButton*> exclusive;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!isInteractive(w)) continue;
        makeControlAccessible(w);
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && isExclusive(b)) exclusive << b;
    }
    // Tab stops once in a group of buttons that exclude each other and the arrow keys move within it;
    // a group none of whose buttons takes Tab could not be reached at all.
    for (QAbstractButton* b : exclusive) {
        const auto stops = [](QAbstractButton* o) { return bool(o->focusPolicy() & Qt::TabFocus); };
        QList<QAbstractButton*> group;
        for (QAbstractButton* o : exclusive)
            if (sameExclusiveGroup(b, o)) group << o;
        if (std::any_of(group.begin(), group.end(), stops)) continue;
        QAbstractButton* stop = group.first();
        for (QAbstractButton* o : group)
            if (o->isChecked()) stop = o;
        stop->setFocusPolicy(Qt::FocusPolicy(stop->focusPolicy() | Qt::TabFocus));
    }
}

void installWindowAccessibility(QApplication& app) {
    if (app.findChild<QObject*>(QStringLiteral("qvWindowWatcher"), Qt::FindDirectChildrenOnly)) return;
    auto* watcher = new WindowWatcher(&app);
    watcher->setObjectName(QStringLiteral("qvWindowWatcher"));
    app.installEventFilter(watcher);
}

QString accessibleNameOf(QWidget* w) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    if (!iface) return {};
#ifdef Q_OS_UNIX
    // Here a list box's name is its value: screen readers name it by its label relation (a buddy label
    // beside it).
    if (qobject_cast<QComboBox*>(w)) {
        for (const auto& relation : iface->relations(QAccessible::Label))
            if (const QString label = relation.first->text(QAccessible::Name); !label.isEmpty()) return label;
        return {};
    }
#endif
    return iface->text(QAccessible::Name);
}

QString accessibleDescriptionOf(QWidget* w) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Description) : QString();
}

} // namespace qv::ui
