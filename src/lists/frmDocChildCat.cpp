/*
 * Sets up ClassificationEditor for child categories with two parent boxes, category and then
 * sub-category, in the order in which they are validated, read and stored. The category box's
 * Click is connected to a handler that refills the sub-category box. That refill is what lets
 * ReadRecord select a row's category and then find its sub-category among the refilled entries.
 */
#include "lists/frmDocChildCat.h"
#include "ui_frmDocChildCat.h"

#include "app/ChildWindow.h"
#include "data/ClassificationCascade.h"

frmDocChildCat::frmDocChildCat(QWidget *parent)
    : ClassificationEditor(parent)
    , ui(std::make_unique<Ui::frmDocChildCat>())
{
    ChildWindowPrologue(this);
    ui->setupUi(this);
    setupClassification({"DocumentChildCategory", "ChildCatID", "ChildCategory",
                         QStringLiteral("Please specify Document Child Category."),
                         QStringLiteral("Duplicate Document Child Category not allowed.")},
                        ui->txtChildCat, ui->lstChildCategory,
                        {{ui->cboDocCategory, "CatID", QStringLiteral("Please specify Document Category.")},
                         {ui->cboDocSubCategory, "SubCatID", QStringLiteral("Please specify Document Sub-Category.")}});
    // Connected before loading, so the sub-category box follows both a user's pick and every
    // setListIndex on the category box, such as the one SelectComboById makes while a record is
    // read.
    connect(ui->cboDocCategory, &ClickComboBox::Click, this, &frmDocChildCat::cboDocCategory_Click);
    Form_Load();
}

frmDocChildCat::~frmDocChildCat() = default;

void frmDocChildCat::Form_Load()
{
    LoadWindow(ui->cboDocCategory,
               {{ui->lblDoccategory, "DocCat"}, {ui->lblDocSubCategory, "DocSubCat"},
                {ui->lblDocChildCategory, "DocChildCat"}},
               "DocChildCat");
}

void frmDocChildCat::cboDocCategory_Click()
{
    CascadeClassification(ui->cboDocCategory, ui->cboDocSubCategory, CascadeLevel::SubCategory,
                          CascadeOrder::ByName);
}
