#include "ui/trunked/trunked_menu.h"

#include "ui/main/main_form.h"
#include "ui/reftables/classes_form.h"
#include "ui/reftables/frequencies_form.h"
#include "ui/reftables/reference_windows.h"
#include "ui/reftables/systems_form.h"
#include "ui/reftables/users_form.h"
#include "ui/snapshots/restore_snapshot_form.h"
#include "ui/trunked/alpha_tag_form.h"
#include "ui/trunked/download_form.h"
#include "ui/trunked/upload_form.h"

#include "core/data_folder.h"
#include "snapshots/snapshot_settings.h"

#include "reftables/frequencies_table.h"

#include <QAction>
#include <QComboBox>

namespace qv::ui {

void hookTrunkedMenuItems(TMainForm& main, scanner::ScannerLink& link, core::SettingsStore& settings,
                          ReferenceWindows& refs, const HookMenuItem& hook) {
    hook(
        "UploadTrunkedData1",
        [&main, &link, &settings, &refs] {
            engine::Table* talkgroups = main.Table1().isOpen() ? &main.Table1() : nullptr;
            TUploadForm form(link, settings, talkgroups, &refs.tables().systems,
                             &refs.tables().frequencies.table(), &main);
            form.exec();
            main.ClearFilters1Click();
        },
        false);
    hook(
        "DownloadTrunkedData1",
        [&main, &link, &settings, &refs] {
            TDownloadForm form(link, settings, &main.Table1(), &main.rules(), &refs.tables().systems,
                               &refs.tables().frequencies, &main);
            // Easy Add off, so its defaults do not fill the downloaded records; the grid shows the system.
            form.onScanListsStart = [&main](const QString& system) {
                main.rules().easyAdd = false;
                if (QAction* easyAdd = main.action(Command::EasyAdd)) easyAdd->setChecked(false);
                main.SystemFilterComboBox->setCurrentText(system);
                main.UserFilterComboBox->setCurrentText(reftables::kAllEntry);
                main.ClassFilterComboBox->setCurrentText(reftables::kAllEntry);
                main.ApplyFilterClick();
            };
            form.onFrequenciesFilterCleared = [&refs] {
                if (TFrequenciesForm* f = refs.FrequenciesForm())
                    f->SystemFilterComboBox->setCurrentText(reftables::kAllEntry);
            };
            form.exec();
            main.ClearFilters1Click();
            main.PopulateFilterCB();
        },
        true);
    hook(
        "RestoreSnapshot1",
        [&main, &link, &settings] {
            TRestoreSnapshotForm form(link, settings, core::dataFolder(), &main);
            form.exec();
        },
        false);
    hook(
        "UploadAlphaTags1",
        [&main, &link, &settings] {
            TAlphaTagForm form(link, settings, &main);
            form.exec();
        },
        false);
}

} // namespace qv::ui
