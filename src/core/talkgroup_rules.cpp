#include "core/talkgroup_rules.h"

#include <cstdio>
#include <cstdlib>

namespace qv::core {

namespace {

bool isDecimalNumber(const std::string& s) {
    // What the conversion to a floating number accepts in whole: digits with one optional point
    // and an optional leading sign.
    if (s.empty()) return false;
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9')
            digits = true;
        else if (s[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

bool isWholeNumber(const std::string& s, long long& value) {
    if (s.empty()) return false;
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i == s.size() || s.size() - i > 18) return false;
    for (size_t j = i; j < s.size(); ++j)
        if (s[j] < '0' || s[j] > '9') return false;
    value = std::strtoll(s.c_str(), nullptr, 10);
    return true;
}

std::string last11(const std::string& s) {
    return s.size() <= 11 ? s : s.substr(s.size() - 11);
}

std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

const char* const kCopyFields[12] = {"System", "Talkgroup", "CH_Name", "User",      "Class",     "Service",
                                     "Notes",  "Bank",      "Channel", "CustomTXT", "CustomNum", "Date"};

} // namespace

TalkgroupForms deriveTalkgroupS(const std::string& talkgroupText) {
    const std::string t = trimRight(talkgroupText);
    std::string s = "00000000000" + t;
    if (t.size() == 5 && t[3] == '-') s = "00000000000" + t.substr(0, 4) + "0" + t.substr(4);
    TalkgroupForms out{talkgroupText, last11(s)};
    if (isDecimalNumber(s) && s.find('.') != std::string::npos) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%11.5f", std::strtod(s.c_str(), nullptr));
        out.talkgroup = buf;
        out.talkgroupS = last11("00000000000" + out.talkgroup);
    }
    return out;
}

std::optional<std::string> nextTalkgroup(const std::string& m) {
    long long v = 0;
    if (isWholeNumber(m, v)) {
        if ((v - 16) % 32 == 0) return std::to_string(v + 32);
        return std::nullopt;
    }
    if (m.size() >= 5 && m[3] == '-' && m[4] >= '0' && m[4] <= '9')
        return m.substr(0, 4) + std::to_string(m[4] - '0' + 1);
    return std::nullopt;
}

void TalkgroupRules::attach(engine::Table& table) {
    table.beforePost = [this](engine::Table& t) {
        beforePost(t);
        return true;
    };
    table.afterInsert = [this](engine::Table& t) { afterInsert(t); };
    table.afterPost = [this](engine::Table& t) { afterPost(t); };
    table.afterDelete = [this](engine::Table&) {
        if (countsChanged) countsChanged();
    };
}

void TalkgroupRules::beforePost(engine::Table& t) {
    TalkgroupForms f = deriveTalkgroupS(t.getString("Talkgroup"));
    if (f.talkgroup != t.getString("Talkgroup")) t.setString("Talkgroup", f.talkgroup);
    t.setString("TalkgroupS", f.talkgroupS);
}

void TalkgroupRules::afterInsert(engine::Table& t) {
    inserted_ = true;
    for (const char* field : {"BeepAlert", "Record", "Lockout", "CustomLog"})
        if (t.fieldIndex(field) >= 0) t.setBool(field, false);
    if (focusField && !importRunning) focusField("System");
    if (!easyAdd) return;
    t.setString("System", memory_.system);
    t.setString("User", memory_.user);
    t.setString("Class", memory_.cls);
    if (focusField && !importRunning) focusField("Talkgroup");
    if (calculateNextTalkgroup) {
        if (auto next = nextTalkgroup(memory_.talkgroup)) t.setString("Talkgroup", *next);
    }
}

void TalkgroupRules::afterPost(engine::Table& t) {
    if (easyAdd && inserted_) {
        memory_ = {t.getString("System"), t.getString("User"), t.getString("Class"),
                   t.getString("Talkgroup")};
        inserted_ = false;
    }
    if (countsChanged) countsChanged();
}

void TalkgroupRules::copy(const engine::Table& t) {
    if (!t.isOpen()) return;
    for (int i = 0; i < 12; ++i)
        buffer_.text[i] = t.getString(kCopyFields[i]);
    buffer_.customLog = t.getBool("CustomLog");
    buffer_.lockout = t.getBool("Lockout");
    buffer_.beepAlert = t.getBool("BeepAlert");
    copied_ = true;
}

void TalkgroupRules::paste(engine::Table& t) const {
    if (!t.isOpen() || !copied_) return;
    t.Edit();
    for (int i = 0; i < 12; ++i)
        t.setString(kCopyFields[i], buffer_.text[i]);
    t.setBool("CustomLog", buffer_.customLog);
    t.setBool("Lockout", buffer_.lockout);
    t.setBool("BeepAlert", buffer_.beepAlert);
}

void TalkgroupRules::today(engine::Table& t, int year, int month, int day) {
    t.Edit();
    t.setDate("Date", {year, month, day});
}

} // namespace qv::core
