/*
 * Works out the reading order of a window by walking its layouts, then chains Tab through the
 * result. The three collect functions call each other down the tree of layouts, items and widgets,
 * sharing one output list and the take test. A widget that take accepts is added and not entered;
 * a refused one is searched for controls inside it.
 */
#include "ui/widgets/tab_order.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QScrollArea>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

#include <algorithm>

namespace qv::ui {

namespace {

using Take = bool (*)(const QWidget*);

void collectWidget(QWidget* w, Take take, QList<QWidget*>& out);

void collectItem(QLayoutItem* item, Take take, QList<QWidget*>& out);

// Grids are sorted by cell, forms are read row by row, and other layouts go in item order, which
// is reversed for boxes that run backwards.
void collectLayout(QLayout* layout, Take take, QList<QWidget*>& out) {
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        struct Cell {
            int row, column;
            QLayoutItem* item;
        };
        QList<Cell> cells;
        for (int i = 0; i < grid->count(); ++i) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            // A grid counts its items in the order they were added, so the position has to be
            // asked for. Spans are ignored: an item counts at its top left cell.
            grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
            cells.append({row, column, grid->itemAt(i)});
        }
        // Items added at (1,0), (0,1) and (0,0) come out as (0,0), (0,1), (1,0). The stable sort
        // keeps items that share a cell in the order they were added.
        std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        });
        for (const Cell& c : cells)
            collectItem(c.item, take, out);
        return;
    }
    if (auto* form = qobject_cast<QFormLayout*>(layout)) {
        // A role the row does not use gives null, which collectItem skips; an item found under two
        // roles is still listed once, because collectWidget checks the list.
        for (int row = 0; row < form->rowCount(); ++row)
            for (auto role : {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole})
                collectItem(form->itemAt(row, role), take, out);
        return;
    }
    QList<QLayoutItem*> items;
    for (int i = 0; i < layout->count(); ++i)
        items << layout->itemAt(i);
    // In a bottom-to-top box, items added as A, B, C are read C, B, A.
    if (auto* box = qobject_cast<QBoxLayout*>(layout);
        box && (box->direction() == QBoxLayout::RightToLeft || box->direction() == QBoxLayout::BottomToTop))
        std::reverse(items.begin(), items.end());
    for (QLayoutItem* item : items)
        collectItem(item, take, out);
}

// A spacer has neither widget nor layout and adds nothing.
void collectItem(QLayoutItem* item, Take take, QList<QWidget*>& out) {
    if (!item) return;
    if (QWidget* w = item->widget())
        collectWidget(w, take, out);
    else if (QLayout* inner = item->layout())
        collectLayout(inner, take, out);
}

void collectWidget(QWidget* w, Take take, QList<QWidget*>& out) {
    // Keeps each widget in the list once, however many ways lead to it.
    if (out.contains(w)) return;
    if (take(w)) {
        out << w;
        return;
    }
    // The tab bar comes before the pages, and every page is walked, not just the current one, so
    // the chain holds whichever page is shown later.
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        if (take(tabs->tabBar())) out << tabs->tabBar();
        for (int i = 0; i < tabs->count(); ++i)
            collectWidget(tabs->widget(i), take, out);
        return;
    }
    // The content of a scroll area, like the panes of a splitter, is not an item of a layout and
    // must be fetched from the container itself.
    if (auto* area = qobject_cast<QScrollArea*>(w)) {
        if (area->widget()) collectWidget(area->widget(), take, out);
        return;
    }
    if (auto* splitter = qobject_cast<QSplitter*>(w)) {
        for (int i = 0; i < splitter->count(); ++i)
            collectWidget(splitter->widget(i), take, out);
        return;
    }
    if (w->layout()) collectLayout(w->layout(), take, out);
}

} // namespace

QList<QWidget*> readingOrder(QWidget* window, Take take) {
    QList<QWidget*> out;
    if (window->layout()) {
        // A dialog's menu bar sits outside the layout's items.
        collectLayout(window->layout(), take, out);
    }
    return out;
}

void followReadingOrder(QWidget* window, Take take) {
    const QList<QWidget*> order = readingOrder(window, take);
    // Links neighbours: A, B, C gives A to B and B to C. With fewer than two controls nothing is
    // set.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

} // namespace qv::ui
