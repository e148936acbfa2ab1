/*
 * Offers distances of 1 to 9 words in a choice menu and returns its answer, which GetTerm's
 * browser takes as no choice when it is -1; last_dist lives in the run memory.
 */
#include "gets/gets.h"
#include "gets/gets_internal.h"

namespace dk {

int GetAdjDist(int input_dist) {
    static const char* const options[] = {"\0011 Word      ", "\0012 Words", "\0013 Words",
                                          "\0014 Words",      "\0015 Words", "\0016 Words",
                                          "\0017 Words",      "\0018 Words", "\0019 Words",
                                          nullptr};
    const ChoiceMenu menu{"SELECT DISTANCE", 9, 10, " DISTANCE ", options, 9,
                          &RunMemory().last_dist};
    return RunChoiceMenu(menu, input_dist);
}

}  // namespace dk
