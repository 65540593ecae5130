// Feeds arbitrary bytes to the rule file importer: it must end with 0 or 1, never crash, hang
// or read past the file.
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "common/rules/RuleFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rule.dat"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();
    CRuleFile rules;
    if (!rules.OpenForImport(path)) return 0;
    ST_RULE_INFO rule;
    rules.ImportRule(rule);
    return 0;
}
