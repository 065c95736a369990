// A table narrowed to one system for the length of a flow, then given back its own filter and
// record, so the windows over it show what they showed before.
#pragma once

#include "engine/table.h"

#include <functional>
#include <string>

namespace qv::trunked {

class SystemQuery {
  public:
    SystemQuery(engine::Table* table, const std::string& expression);
    ~SystemQuery();
    SystemQuery(const SystemQuery&) = delete;
    SystemQuery& operator=(const SystemQuery&) = delete;

    bool active() const { return active_; }

  private:
    engine::Table* table_;
    std::string previous_;
    engine::Table::Bookmark bookmark_ = 0;
    bool active_ = false;
};

} // namespace qv::trunked

namespace qv::trunked {

// Appends a record (or edits the current one), lets `fill` set its fields and posts it. A refused
// post, or a failure while filling or posting, cancels the record, so the table is never left
// holding a half-edited one. True when the record was posted.
bool writeRecord(engine::Table& table, bool append, const std::function<void(engine::Table&)>& fill);

} // namespace qv::trunked
