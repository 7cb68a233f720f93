// The operations of a run that a journal hears of (through the engine's OperationJournal): the
// player's own (start, jump, pause, resume, a revive earned) and the death the run itself makes.
#pragma once

namespace rw {

enum class RunOperation : int { Start = 1, Jump, Pause, Continue, Revive, Death };

}  // namespace rw
