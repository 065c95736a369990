#include "core/settings_store.h"

#include "core/prompter.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>

#include <limits>
#include <optional>

namespace qv::core {

namespace {

// QSettings reads "/" and "\" as group separators and drops empty path parts, so those characters and
// our own escape character are hidden from it. An empty name becomes a lone "%", which no non-empty name
// can produce.
QString encodeName(const QString& name) {
    if (name.isEmpty()) return QStringLiteral("%");
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        switch (c.unicode()) {
        case u'%':
            out += QLatin1String("%25");
            break;
        case u'/':
            out += QLatin1String("%2F");
            break;
        case u'\\':
            out += QLatin1String("%5C");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// In the file QSettings reads any case of "[general]" as its root section and writes a group named
// "General" as "[%General]", which reads back as "General". Other spellings of the word would come
// back as "General", so their first letter is escaped.
QString encodeSection(const QString& section) {
    const QString name = encodeName(section);
    if (name.compare(QLatin1String("general"), Qt::CaseInsensitive) != 0 || name == QLatin1String("General"))
        return name;
    return QStringLiteral("%%1").arg(name[0].unicode(), 2, 16, QLatin1Char('0')).toUpper() + name.mid(1);
}

QString settingsKey(const QString& section, const QString& key) {
    return encodeSection(section) + QLatin1Char('/') + encodeName(key);
}

std::optional<int> parseDecimal(const QString& text) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        negative = t[i] == u'-';
        ++i;
    }
    if (i == t.size()) return std::nullopt;
    // The magnitude of INT_MIN is one more than INT_MAX.
    const qint64 limit =
        negative ? -qint64(std::numeric_limits<int>::min()) : std::numeric_limits<int>::max();
    qint64 magnitude = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        magnitude = magnitude * 10 + (c - u'0');
        if (magnitude > limit) return std::nullopt;
    }
    return int(negative ? -magnitude : magnitude);
}

} // namespace

SettingsStore::SettingsStore(const QString& filePath)
    : path_(QFileInfo(filePath).absoluteFilePath()), settings_(path_, QSettings::IniFormat) {}

QString SettingsStore::defaultPath() {
    const QString fromEnvironment = qEnvironmentVariable("QUORVANE_SETTINGS");
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QLatin1String("/Quorvane/Quorvane 2000.ini");
}

QString SettingsStore::ReadString(const QString& section, const QString& key,
                                  const QString& defaultValue) const {
    const QVariant value = settings_.value(settingsKey(section, key));
    if (!value.isValid()) return defaultValue;
    // A hand-edited value with unquoted commas comes back from QSettings as a list.
    if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(QLatin1String(", "));
    return value.toString();
}

int SettingsStore::ReadInteger(const QString& section, const QString& key, int defaultValue) const {
    const QVariant value = settings_.value(settingsKey(section, key));
    if (!value.isValid()) return defaultValue;
    return parseDecimal(value.toString()).value_or(defaultValue);
}

bool SettingsStore::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void SettingsStore::WriteString(const QString& section, const QString& key, const QString& value) {
    settings_.setValue(settingsKey(section, key), value);
    checkWrite();
}

void SettingsStore::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void SettingsStore::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QRect SettingsStore::ReadWindowPlacement(const QString& section, const QRect& defaults) const {
    const int height = ReadInteger(section, QStringLiteral("Window Height"), defaults.height());
    const int width = ReadInteger(section, QStringLiteral("Window Width"), defaults.width());
    const int top = ReadInteger(section, QStringLiteral("Window Top"), defaults.top());
    const int left = ReadInteger(section, QStringLiteral("Window Left"), defaults.left());
    return QRect(left, top, width, height);
}

void SettingsStore::WriteWindowPlacement(const QString& section, const QRect& placement) {
    const SettingsBatch batch(*this);
    WriteInteger(section, QStringLiteral("Window Height"), placement.height());
    WriteInteger(section, QStringLiteral("Window Width"), placement.width());
    WriteInteger(section, QStringLiteral("Window Top"), placement.top());
    WriteInteger(section, QStringLiteral("Window Left"), placement.left());
}

void SettingsStore::checkWrite() {
    if (batchDepth_ > 0) {
        unflushed_ = true;
        return;
    }
    flush();
}

void SettingsStore::flush() {
    unflushed_ = false;
    settings_.sync();
    // QSettings keeps an error status once set, so after the first failure there is nothing new to learn.
    if (writeFailed_) return;
    QSettings::Status status = settings_.status();
    if (status == QSettings::FormatError) {
        // Loading a damaged file leaves FormatError behind, and QSettings never lets a later error replace
        // it, so a failed write would go unseen. A second object shares the same in-memory file and
        // retries whatever is still unsaved; its fresh status tells.
        status = QSettings(path_, QSettings::IniFormat).status();
    }
    if (status != QSettings::AccessError && QFileInfo(path_).isFile()) return;
    writeFailed_ = true;
    const QString message = QStringLiteral("The settings could not be saved to \"%1\": %2. Changes made now "
                                           "will be lost when the program ends.")
                                .arg(QDir::toNativeSeparators(path_), describeWriteFailure());
    if (failureHandler_)
        failureHandler_(message);
    else
        qWarning("%s", qUtf8Printable(message));
}

void SettingsStore::reportWriteFailuresTo(Prompter* prompter) {
    if (!prompter) {
        failureHandler_ = {};
        return;
    }
    failureHandler_ = [prompter](const QString& why) { prompter->message(why, Prompter::Icon::Warning); };
}

// QSettings reports only "access error"; look at the path to give the user something to act on.
QString SettingsStore::describeWriteFailure() const {
    const QFileInfo file(path_);
    if (file.isDir()) return QStringLiteral("that name belongs to a folder");
    if (file.exists() && !file.isWritable()) return QStringLiteral("the file is read-only");

    const QString folder = file.absolutePath();
    const QFileInfo folderInfo(folder);
    if (!folderInfo.exists()) {
        // Find the part of the path that stopped the folder from being created.
        QString existing = folder;
        while (!QFileInfo::exists(existing) && !QDir(existing).isRoot())
            existing = QFileInfo(existing).absolutePath();
        if (QFileInfo(existing).isFile())
            return QStringLiteral("its folder cannot be created because \"%1\" is a file")
                .arg(QDir::toNativeSeparators(existing));
        return QStringLiteral("its folder \"%1\" does not exist and cannot be created")
            .arg(QDir::toNativeSeparators(folder));
    }
    if (!folderInfo.isDir())
        return QStringLiteral("\"%1\" is not a folder").arg(QDir::toNativeSeparators(folder));
    if (!folderInfo.isWritable())
        return QStringLiteral("the folder \"%1\" is not writable").arg(QDir::toNativeSeparators(folder));
    return QStringLiteral("the file could not be written (the disk may be full)");
}

} // namespace qv::core
