#pragma once

class QAbstractItemView;

// A cell too narrow for its text shows it shortened with an ellipsis and the
// whole text, as plain text, in its tool tip; any other cell shows the view's
// own tool tip. Sets the view's item delegate.
void ShowWholeTextsInToolTips(QAbstractItemView *view);
