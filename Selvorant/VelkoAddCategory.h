// The rule editing windows: the dialog for one file-type category, a name and its bracketed
// file-type patterns.
#pragma once

#include <QStringList>

#include "platform/ui/Dialog.h"

// Checks the patterns ("<*.txt><*.Doc>", separated by blanks or line breaks or nothing) and
// splits them; OK is refused with the reason of the first faulty pattern.
class CVelkoAddCategory : public platform::ui::Dialog {
    Q_OBJECT
public:
    explicit CVelkoAddCategory(QWidget* parent = nullptr);
    ~CVelkoAddCategory() override;

    void SetCategory(const QString& name, const QString& fileTypes);
    void GetCategory(QString& name, QStringList& fileTypes) const;
    QString GetFileTypesText() const { return m_lstFileTypes.join(QString()); }

    // The check: empty text when the patterns are good (m_lstFileTypes then holds them), else
    // the message to show.
    QString CheckFileTypes();

    bool OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

    QString m_strCategoryName;
    QStringList m_lstFileTypes;
    QString m_strFileTypeText;

private:
    void ApplyButtonRule();
};

// The reasons a pattern is refused, as the category dialog words them.
extern const QString kFileTypeFormReason;
extern const QString kFileTypeCharacterReason;
extern const QString kFileTypeDotReason;
extern const QString kFileTypeBlankReason;
