/*
 * Sets up the sub-category editor with the category box as its one parent, so each
 * DocumentSubCategory row stores the selected CatID before its name. Loading fills that box with
 * every category and sets the captions.
 */
#include "lists/frmDocSubCat.h"
#include "ui_frmDocSubCat.h"

#include "app/ChildWindow.h"

frmDocSubCat::frmDocSubCat(QWidget *parent)
    : ClassificationEditor(parent)
    , ui(std::make_unique<Ui::frmDocSubCat>())
{
    ChildWindowPrologue(this);
    ui->setupUi(this);
    setupClassification({"DocumentSubCategory", "SubCatID", "SubCategory",
                         QStringLiteral("Please specify Document Sub-Category."),
                         QStringLiteral("Duplicate Document Sub-Category not allowed.")},
                        ui->txtDocSubCat, ui->lstSubCategory,
                        {{ui->cboDocCategory, "CatID", QStringLiteral("Please specify Document Category.")}});
    Form_Load();
}

frmDocSubCat::~frmDocSubCat() = default;

void frmDocSubCat::Form_Load()
{
    LoadWindow(ui->cboDocCategory, {{ui->lblDocCategory, "DocCat"}, {ui->lblDocSubCategory, "DocSubCat"}},
               "DocSubCat");
}
