// What the add-in tests share: the add-in registered in the test's own registry, button
// entries written as an installer would, probe programs the buttons start, and their log.
#pragma once

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>
#include <vector>

struct ButtonEntry {
    QByteArray key;
    QByteArray caption;
    QByteArray toolTip;  // empty: the value is not written
    QByteArray exeName;  // a probe name (installed into the probe folder) or a full path
    std::optional<QByteArray> cmdLine;
};

class AddinFixture {
public:
    AddinFixture();

    static QString libraryPath();
    // Writes the entries under HKLM\SOFTWARE\Orbanel Atl in the order given.
    void writeEntries(const std::vector<ButtonEntry>& entries);
    // A complete entry whose program is the probe installed as `name`.
    ButtonEntry entry(const QByteArray& name, std::optional<QByteArray> cmdLine = std::nullopt);
    // Installs the probe program under `name` in the probe folder; returns its path.
    QString installProbe(const QByteArray& name);
    // The probe log's lines ("name|parameters"), once it holds at least `count` of them or the
    // deadline passed.
    QStringList waitForStarts(int count, int milliseconds = 10000) const;

    QTemporaryDir folder;

private:
    QString m_log;
};
