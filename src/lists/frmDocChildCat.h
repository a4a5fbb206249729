#pragma once
#include "lists/ClassificationEditor.h"

#include <memory>

namespace Ui {
class frmDocChildCat;
}

// The editor of the document child categories (table DocumentChildCategory),
// each under a category and one of that category's sub-categories: the
// sub-category box follows the category box.
class frmDocChildCat : public ClassificationEditor
{
    Q_OBJECT
public:
    explicit frmDocChildCat(QWidget *parent = nullptr);
    ~frmDocChildCat() override;

public slots:
    void lstChildCategory_DblClick() { ListDblClick(); }
    // Refills the sub-category box with the chosen category's sub-categories;
    // without a chosen category the box keeps its entries.
    void cboDocCategory_Click();

private:
    void Form_Load();

    std::unique_ptr<Ui::frmDocChildCat> ui;
};
