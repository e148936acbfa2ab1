#include "colours.h"
#include "dbtext.h"
#include "main/main.h"
#include "utils/utils.h"

namespace dk {

// One row of the field-selection list: the field's mark and the first 11 characters of
// its name.
void ShowFieldName(int row, int field_num, int color, int offset) {
    if (field_num < 0 || static_cast<size_t>(field_num) >= Fields.size()) return;
    const FieldData& f = Fields[static_cast<size_t>(field_num)];
    SHOWCHAR(0, row, 66, Attr(Role::PlainMarker),
             static_cast<uint8_t>(f.Selected[static_cast<size_t>(offset & 1)]));
    ShowDbText(0, row, 67, color, f.Name, 11);
}

}  // namespace dk
