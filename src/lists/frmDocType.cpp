/*
 * Sets up the document type editor: a ClassificationEditor over DocumentType without parent boxes,
 * whose loading only applies the DocType caption and the window title.
 */
#include "lists/frmDocType.h"
#include "ui_frmDocType.h"

#include "app/ChildWindow.h"

frmDocType::frmDocType(QWidget *parent)
    : ClassificationEditor(parent)
    , ui(std::make_unique<Ui::frmDocType>())
{
    ChildWindowPrologue(this);
    ui->setupUi(this);
    setupClassification({"DocumentType", "TypeID", "DocType", QStringLiteral("Please specify Document type."),
                         QStringLiteral("Duplicate Document Type not allowed.")},
                        ui->txtDocType, ui->lstType);
    Form_Load();
}

frmDocType::~frmDocType() = default;

void frmDocType::Form_Load()
{
    LoadWindow(nullptr, {{ui->lblDocType, "DocType"}}, "DocType");
}
