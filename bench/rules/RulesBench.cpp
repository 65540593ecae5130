// Rules added to and loaded from the rule store per second, each a full rule with two source
// folders, two categories and two size ranges, in a database of its own.
//   tavrin_bench_rules [rules, default 1000]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "common/rules/RuleDatabase.h"
#include "common/rules/tests/RuleTestDatabase.h"

namespace {

// Rules differ only in the number in their name, so each add and each load handles the same amount
// of data.
ST_RULE_INFO sampleRule(int n) {
    ST_RULE_INFO r;
    r.generalPage.ruleName = QStringLiteral("Rule %1").arg(n);
    r.generalPage.automaticProcessing = 1;
    ST_SELECTED_STORE_PATH_DEAILS f;
    f.SetStoreStamp(QStringLiteral("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}"));
    f.SetFolderPath(QStringLiteral("Personal Folders\\Inbox"));
    f.SetStoreEntryID(QString(96, QLatin1Char('A')));
    f.SetFolderEntryID(QString(96, QLatin1Char('B')));
    // The same folder value goes in twice, as the category page does below: the number of entries
    // matters here, not their content.
    r.sourceFolders = {f, f};
    r.targetPage.targetFolder = QStringLiteral("/home/user/Attachments");
    r.targetPage.subFolderVariables = {QStringLiteral("Sender Name"), QStringLiteral("Message Date")};
    r.fileRenamingPage.renamingMode = 1;
    r.fileRenamingPage.nameVariables = {QStringLiteral("File Name")};
    r.archivePage = {1, QStringLiteral("Message Date"), QStringLiteral("secret"),
                     5, QStringLiteral("<*.zip>"),      QStringLiteral("dd/mm/yyyy")};
    r.filterPage.filterFlags = 0x67;
    r.filterPage.subjects = QStringLiteral("Invoice<orb>Order");
    r.filterPage.senders = QStringLiteral("a@example.org<orb>b@example.org");
    ST_FILTER_BLOCK_PAGE images;
    images.SetFields(QStringLiteral("Images"), {QStringLiteral("jpg"), QStringLiteral("png")}, 0);
    r.filterPage.categories = {images, images};
    r.filterPage.sizeRanges = {{0, 100}, {1000, 5000}};
    r.schedulingPage.isScheduled = 1;
    r.schedulingPage.weekDays = 0x1F;
    r.actionPage.deleteAttachments = 1;
    r.actionPage.leaveShortcut = 1;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Text that is not a number gives 0 from atoi and is raised to 1, so the loops run at least
    // once.
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    QTemporaryDir dir;
    // The folder is checked first because the database is created inside it; an empty return value
    // means that creation failed.
    if (!dir.isValid() || CreateRuleTestDatabase(dir.path()).isEmpty()) {
        std::fprintf(stderr, "cannot create the rule database\n");
        return 1;
    }
    CRuleDatabase store(dir.path());

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        // Building the rule is inside the timed loop, so its small cost is part of the add figure.
        ST_RULE_INFO rule = sampleRule(i);
        if (!store.AddRule(rule)) {
            std::fprintf(stderr, "adding rule %d failed: %s\n", i, qPrintable(store.GetErrorText()));
            return 1;
        }
    }
    const double addSeconds = double(timer.nsecsElapsed()) / 1e9;

    timer.restart();
    // This relies on a new database numbering its rules from 1 in the order they were added: "Rule
    // 0" is loaded as id 1, and the last one as id count.
    for (int i = 1; i <= count; ++i) {
        // A new, empty rule for each load keeps values of the previous one from carrying over.
        ST_RULE_INFO rule;
        if (!store.LoadRuleById(i, rule)) {
            std::fprintf(stderr, "loading rule %d failed\n", i);
            return 1;
        }
    }
    const double loadSeconds = double(timer.nsecsElapsed()) / 1e9;

    // For example, 1000 rules in 2 seconds print as 500.0 rules/s.
    std::printf("rules added: %.1f rules/s (%d rules in %.3f s)\n", count / addSeconds, count, addSeconds);
    std::printf("rules loaded: %.1f rules/s (%d rules in %.3f s)\n", count / loadSeconds, count, loadSeconds);
    return 0;
}
