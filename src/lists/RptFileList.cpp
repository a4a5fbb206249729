#include "lists/RptFileList.h"

// Stand-in until the report itself is in place.
void ShowFileList()
{
}
