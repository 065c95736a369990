// The main window over a small talkgroup database, headless, with its modal windows run by the
// test through TMainForm::runDialog.
#pragma once

#include "support/temp_dir.h"

#include "core/scripted_prompter.h"
#include "core/settings_store.h"
#include "core/talkgroup_file.h"
#include "core/talkgroup_rules.h"
#include "ui/main/main_form.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace qv::test {

struct TalkgroupWindow : ::testing::Test {
    TempDir dir;
    std::string path = dir.file("QVFILE1.DBF");
    std::unique_ptr<core::SettingsStore> settings =
        std::make_unique<core::SettingsStore>(QString::fromStdString(dir.file("settings.ini")));
    core::ScriptedPrompter prompter;
    engine::Table systems, users, classes;
    std::unique_ptr<ui::TMainForm> form;
    // What the next modal window does: fill it in and return its result (Rejected when unset).
    std::function<int(QDialog&)> nextDialog;
    QStringList dialogsShown;

    void SetUp() override {
        for (auto [t, name, field] :
             {std::tuple{&systems, "SYS.DBF", "System"}, std::tuple{&users, "USR.DBF", "User"},
              std::tuple{&classes, "CLS.DBF", "Class"}}) {
            ASSERT_EQ(core::createTable(dir.file(name), {{field, 'C', 20, 0}}), 0);
            t->setPath(dir.file(name));
            t->open();
        }
        for (const char* s : {"Metro", "State"}) {
            systems.Append();
            systems.setString("System", s);
            systems.Post();
        }
        // Talkgroups in an order of their own, so file, Default and custom orders differ.
        ASSERT_EQ(core::createTable(path, core::talkgroupLayout()), 0);
        engine::Table t;
        t.setPath(path);
        t.open();
        core::TalkgroupRules rules; // the sort form of each talkgroup, as the program stores it
        rules.easyAdd = false;
        rules.attach(t);
        const char* rows[][5] = {{"State", "300", "Town", "B", "2"},
                                 {"Metro", "200", "County", "A", "9"},
                                 {"Metro", "100", "City", "A", "10"},
                                 {"Metro", "4123", "Cityname", "C", "1"}};
        for (auto& r : rows) {
            t.Append();
            t.setString("System", r[0]);
            t.setString("Talkgroup", r[1]);
            t.setString("User", r[2]);
            t.setString("Bank", r[3]);
            t.setString("Channel", r[4]);
            t.Post();
        }
        t.close();
        const QFileInfo info(QString::fromStdString(path));
        settings->WriteString("Startup File", "Directory", info.absolutePath() + "/");
        settings->WriteString("Startup File", "Table Name", info.fileName());
    }
    void TearDown() override {
        if (form) form->close();
    }

    void start() {
        form = std::make_unique<ui::TMainForm>(*settings, prompter);
        form->setReferenceTables(
            {[this] { return &systems; }, [this] { return &users; }, [this] { return &classes; }});
        form->runDialog = [this](QDialog& d) {
            dialogsShown << d.objectName();
            auto run = std::exchange(nextDialog, nullptr);
            return run ? run(d) : int(QDialog::Rejected);
        };
        form->show();
        QApplication::processEvents();
    }
    template <typename T> T* find(const char* name, QWidget* in = nullptr) {
        T* w = (in ? in : form.get())->findChild<T*>(name);
        EXPECT_TRUE(w) << name;
        return w;
    }
    QString panel(int i) { return form->StatusPanel[i - 1]->text(); }
    // Talkgroups of the visible records in the current order.
    std::vector<std::string> talkgroups() {
        std::vector<std::string> out;
        auto& t = form->Table1();
        const long keep = t.RecNo();
        for (t.First(); !t.Eof(); t.Next())
            out.push_back(t.getString("Talkgroup"));
        if (keep > 0) t.GoTo(keep);
        return out;
    }
};

} // namespace qv::test
