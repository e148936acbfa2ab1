// The field selection panel of the main module, which the full record display and record
// output open too.
#pragma once

namespace dk {

// The field selection panel: sel_type 0 new, 1 edit, 2 previous (no panel); offset 0 the
// full display's marks, 1 the output marks. The number of fields chosen.
int SelectFields(int sel_type, int offset);
void ShowFieldName(int row, int field_num, int color, int offset);

}  // namespace dk
