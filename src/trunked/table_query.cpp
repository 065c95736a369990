/*
 * Borrows a table for a while and gives it back. SystemQuery saves the filter and bookmark,
 * applies its own expression and undoes both in its destructor, while writeRecord wraps one append
 * or edit so that it ends in a post or a cancel.
 */
#include "trunked/table_query.h"

namespace qv::trunked {

SystemQuery::SystemQuery(engine::Table* table, const std::string& expression) : table_(table) {
    if (!table_ || !table_->isOpen()) return;
    // A record left in edit mode by a window is posted first, as moving off it would.
    if (table_->state() != engine::Table::State::Browse && !table_->Post()) table_->Cancel();
    previous_ = table_->queryExpression();
    bookmark_ = table_->bookmark();
    active_ = table_->Query(expression);
}

SystemQuery::~SystemQuery() {
    if (!active_ || !table_->isOpen()) return;
    // The old filter comes back first, because the bookmarked record's visibility has to be judged
    // under it.
    table_->Query(previous_);
    if (bookmark_ > 0 && table_->isVisible(bookmark_)) table_->gotoBookmark(bookmark_);
}

} // namespace qv::trunked

namespace qv::trunked {

bool writeRecord(engine::Table& table, bool append, const std::function<void(engine::Table&)>& fill) {
    try {
        if (append)
            table.Append();
        else
            table.Edit();
        fill(table);
        if (table.Post()) return true;
    } catch (...) {
        if (table.state() != engine::Table::State::Browse) table.Cancel();
        throw;
    }
    table.Cancel();
    return false;
}

} // namespace qv::trunked
