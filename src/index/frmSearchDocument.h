#pragma once
#include "index/SearchQuery.h"

#include "app/ChildForm.h"
#include <functional>
#include <memory>

namespace Ui {
class frmSearchDocument;
}
class SearchResultModel;

// The search window: criteria, the result list, opening a found document and
// printing the list.
class frmSearchDocument : public ChildForm
{
    Q_OBJECT
public:
    explicit frmSearchDocument(QWidget *parent = nullptr);
    ~frmSearchDocument() override;

    // Shows the printed search result with its three run-time labels.
    using ReportShower = std::function<bool(const QString &queryText, const QString &docTitle1Label,
                                            const QString &docTitle2Label)>;
    void setReportShower(ReportShower shower) { m_showReport = std::move(shower); }

    const QString &queryText() const { return mQueryText; }
    SearchResultModel *resultModel() const { return m_model; }

    // The criteria as the fields hold them now.
    SearchCriteria Criteria() const;
    // Builds the search statement from the fields and sets mQueryText.
    SearchQuery BuildQuery();

public slots:
    void cmd_Click(int index);
    void ResetForm();
    void cmdSearch_Click();
    void cboDocCategory_Click();
    void cboDocSubCategory_Click();
    void dtpDocFrom_Change();
    void dtpDocTo_Change();
    void dtpFollowUpFrom_Change();
    void dtpFollowUpTo_Change();
    void lstList_DblClick();
    void PrintList();

protected:
    void EscapePressed() override;

private:
    void Form_Load();
    // Runs the statement on gConnection (opened by the caller) and fills the list.
    void FillListView(const SearchQuery &query);

    std::unique_ptr<Ui::frmSearchDocument> ui;
    SearchResultModel *m_model;
    QString mQueryText;
    ReportShower m_showReport;
};
