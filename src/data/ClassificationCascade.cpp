/*
 * Refills a lower classification combo box from the entry chosen in the box above. The level picks
 * the table and key columns, and the order picks whether a sort is added. FillCombo does the
 * filling on a connection opened and closed here.
 */
#include "data/ClassificationCascade.h"

#include "data/Connection.h"
#include "data/GenMod.h"

#include <QComboBox>

void CascadeClassification(const QComboBox *above, QComboBox *below, CascadeLevel level, CascadeOrder order)
{
    const int chosen = above->currentIndex();
    if (chosen < 0)
        return;
    const bool byName = order == CascadeOrder::ByName;
    QString fields;
    QString source;
    switch (level) {
    case CascadeLevel::SubCategory:
        fields = QStringLiteral("SubCatID, SubCategory");
        // Sorting by the case-folded name, then the raw name, then the key gives a fixed order
        // even when names differ only in letter case.
        source = byName ? QStringLiteral("DocumentSubCategory WHERE CatID = ? "
                                         "ORDER BY casefold(SubCategory), SubCategory, SubCatID")
                        : QStringLiteral("DocumentSubCategory WHERE CatID = ?");
        break;
    case CascadeLevel::ChildCategory:
        fields = QStringLiteral("ChildCatID, ChildCategory");
        source = byName ? QStringLiteral("DocumentChildCategory WHERE SubCatID = ? "
                                         "ORDER BY casefold(ChildCategory), ChildCategory, ChildCatID")
                        : QStringLiteral("DocumentChildCategory WHERE SubCatID = ?");
        break;
    }
    // OpenConnection replaces gConnection and shows its own message when it fails, so a failure
    // just returns here.
    if (!OpenConnection())
        return;
    // The chosen entry's item data is bound to the single placeholder in the WHERE clause. The box
    // above must therefore hold the parent key as its item data.
    FillCombo(fields, source, below, {above->itemData(chosen)});
    CloseConnection();
}
