/*
 * Turns the text of one configuration command into a change of one session setting, parsing it
 * first and then storing its number or path in the matching global. Text that does not parse
 * returns 0 before a setting is touched, so the same call both tests and applies.
 */
#include <string>

#include "formats/config.h"
#include "session/startup.h"

namespace dk {

// Checks one configuration command and applies it: 1 accepted, 0 rejected.
int TestCommand(const std::string& com) {
    const auto cmd = fmt::ParseCommand(com);
    if (!cmd) return 0;
    using Kind = fmt::CfgCommand::Kind;
    switch (cmd->kind) {
        case Kind::Mono: Mono = 1; break;
        case Kind::MouseDelay: MouseDelay = cmd->number; break;
        case Kind::Delim: DelimChar = cmd->number; break;
        case Kind::OutPath: OutPath = cmd->path; break;
        case Kind::GrfPath: GRFPath = cmd->path; break;
        case Kind::LLConv: LLConv = cmd->number; break;
        case Kind::NameLen: FD_NameLen = cmd->number; break;
        case Kind::TextForm: DbWords.form = static_cast<words::TextForm>(cmd->number); break;
        case Kind::Accents: DbWords.keep_accents = cmd->number != 0; break;
    }
    return 1;
}

}  // namespace dk
