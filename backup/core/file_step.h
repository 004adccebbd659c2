#pragma once

#include "backup/core/run_progress.h"

namespace vexa::backup {

enum class FileStep { Done, LeftOut, AbortMask, Cancelled };

// Runs `attempt` on one file (it returns false when the user cancelled) and, while it fails with
// `Failure`, asks the user whether to retry the file, leave it out or give up the mask.
template <typename Failure, typename Attempt>
FileStep attemptWithAnswers(RunProgress& progress, Attempt attempt) {
    for (;;) {
        try {
            return attempt() ? FileStep::Done : FileStep::Cancelled;
        } catch (const Failure& failure) {
            switch (progress.fileFailed(failure.what())) {
                case FailureAnswer::Retry:
                    break;
                case FailureAnswer::Ignore:
                    return FileStep::LeftOut;
                case FailureAnswer::Abort:
                    return FileStep::AbortMask;
            }
        }
    }
}

}  // namespace vexa::backup
