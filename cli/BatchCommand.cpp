#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "cli/Actions.h"
#include "cli/Commands.h"
#include "cli/Conversion.h"
#include "cli/Messages.h"
#include "cli/OutcomeMessages.h"
#include "cli/ParallelRuns.h"
#include "cli/Rules.h"
#include "cli/StopSignals.h"
#include "cli/TerminalText.h"
#include "core/actions/InputFileCheck.h"
#include "core/actions/OutputNaming.h"
#include "core/replace/ReplacementGroup.h"
#include "core/replace/RunInputs.h"
#include "core/replace/StopHold.h"

namespace kalvento::cli {

namespace {

// What a batch counts of its files.
struct TBatchCounts {
    int Total = 0;
    int Converted = 0;
    int Unchanged = 0;  // in place, already what the conversion makes: not written
    int Skipped = 0;    // found in a folder and left alone for their bytes or by the rules
    int Refused = 0;
    int Failed = 0;
};

// The one line that ends a conversion of several files; the files left as they were, where
// there are any, are counted in it too.
void Summarise(const TCommandLine& command, const TBatchCounts& c, bool stopped) {
    if (command.Quiet && c.Converted + c.Unchanged + c.Skipped == c.Total) {
        return;
    }
    const auto count = static_cast<unsigned long>(c.Total);
    if (c.Unchanged + c.Skipped == 0) {
        const char* format =
            stopped ? ::ngettext("stopped: %1$d of %2$d file converted, %3$d refused, %4$d failed",
                                 "stopped: %1$d of %2$d files converted, %3$d refused, %4$d failed",
                                 count)
                    : ::ngettext("%1$d of %2$d file converted, %3$d refused, %4$d failed",
                                 "%1$d of %2$d files converted, %3$d refused, %4$d failed", count);
        Tell({}, Format(format, c.Converted, c.Total, c.Refused, c.Failed));
        return;
    }
    const char* format =
        stopped ? ::ngettext(
                      "stopped: %1$d of %2$d file converted, %3$d unchanged, %4$d skipped, "
                      "%5$d refused, %6$d failed",
                      "stopped: %1$d of %2$d files converted, %3$d unchanged, %4$d "
                      "skipped, %5$d refused, %6$d failed",
                      count)
                : ::ngettext(
                      "%1$d of %2$d file converted, %3$d unchanged, %4$d skipped, %5$d "
                      "refused, %6$d failed",
                      "%1$d of %2$d files converted, %3$d unchanged, %4$d skipped, %5$d "
                      "refused, %6$d failed",
                      count);
    Tell({}, Format(format, c.Converted, c.Total, c.Unchanged, c.Skipped, c.Refused, c.Failed));
}

// The files of --auto and --in-place, their counts, and the group their new files wait in.
class TBatch {
public:
    TBatch(const TCommandLine& command, TFilesMet& met) : FCommand(command), FMet(met) {}

    // Counts a file's status, the file at that place of the command's FILEs; a file that waits
    // for its group is counted when the group ends (CommitIfFull, Finish).
    void Count(TConversionTask task, const TConverted& converted, std::size_t place) {
        const TStopHold step;
        if (converted.WaitsForItsGroup) {
            FWaiting.push_back({std::move(task), place});
            return;
        }
        if (converted.Unchanged) {
            ++FCounts.Unchanged;
            return;
        }
        if (converted.Skipped) {
            ++FCounts.Skipped;
            return;
        }
        CountEnd(converted.Status);
    }

    // A file found in a folder and left alone quietly.
    void CountSkipped() {
        const TStopHold step;
        ++FCounts.Skipped;
    }

    // The group's files take their places, unless a stop came first; they are told and counted
    // in the same step as their renames.
    void CommitGroup() {
        if (FGroup.Empty()) {
            return;
        }
        FGroup.Commit(
            [] { return StopSignal() != 0; }, true,
            [&](const std::vector<TReplacementGroup::TResult>& results) { TellAndCount(results); });
        FWaiting.clear();
    }

    void CommitIfFull() {
        if (FGroup.Full()) {
            CommitGroup();
        }
    }

    // The new file waiting in the other group joins this one, for the file counted next.
    void Adopt(TReplacementGroup& waiting) { FGroup.TakeWaitingFrom(waiting, FWaiting.size()); }
    bool Stopped() const { return FStopped; }
    bool HoldsFiles() const { return !FGroup.Empty(); }

    // The system ran short while the group held files: they take their places now, and later
    // groups are smaller.
    void CommitSmaller() {
        FGroup.Shrink();
        CommitGroup();
    }

    // A name of a file that an earlier name gave already: not a file of its own.
    void CountAgain() {
        const TStopHold step;
        ++FAgain;
    }

    // A stop ended the run before every file was taken.
    void NoteStop() {
        const TStopHold step;
        FStopped = true;
        FStatus = WorseStatus(FStatus, StoppedStatus());
    }

    int Finish() {
        CommitGroup();
        const TStopHold step;
        if (!FTold) {
            FTold = true;
            Summarise(FCommand, Counts(), FStopped);
        }
        return FStatus;
    }

    // Where a stop ends the program while this thread is held up elsewhere (the hold taken): the
    // summary of a stopped run, the files still waiting for their group left as they were.
    int EndAtTheStop() {
        if (!FTold) {
            FTold = true;
            Summarise(FCommand, Counts(), true);
        }
        return WorseStatus(FStatus, StoppedStatus());
    }

private:
    void TellAndCount(const std::vector<TReplacementGroup::TResult>& results) {
        for (const TReplacementGroup::TResult& result : results) {
            const TConversionTask& task = FWaiting[result.Tag].Task;
            switch (result.End) {
                case TReplacementGroup::TEnd::Committed:
                    // A later name of the file finds it under its new inode.
                    if (task.OutputTo == TOutputTo::ReplacedInput && result.Placed) {
                        FMet.Replaced(*result.Placed, FWaiting[result.Tag].Place);
                    }
                    TellComplete(FCommand, task, {});
                    CountEnd(Done);
                    break;
                case TReplacementGroup::TEnd::Stopped:
                    FStopped = true;
                    FStatus = WorseStatus(FStatus, StoppedStatus());
                    break;
                case TReplacementGroup::TEnd::Changed:
                    CountEnd(TellLeftAlone(task, TRunOutcome::Left(result.Changed)));
                    break;
                case TReplacementGroup::TEnd::Failed:
                    Tell(task.Named(result.Failure->Role()), FileErrorMessage(*result.Failure));
                    CountEnd(FileError);
                    break;
            }
        }
    }

    TBatchCounts Counts() const {
        TBatchCounts counts = FCounts;
        counts.Total = static_cast<int>(FCommand.Files.size()) - FAgain;
        return counts;
    }

    void CountEnd(int status) {
        FStatus = WorseStatus(FStatus, status);
        FCounts.Converted += status == Done ? 1 : 0;
        FCounts.Refused += status == Refused ? 1 : 0;
        FCounts.Failed += status == FileError ? 1 : 0;
        FStopped = FStopped || status > FileError;
    }

    struct TWaitingTask {
        TConversionTask Task;
        std::size_t Place;  // among the command's FILEs
    };
    const TCommandLine& FCommand;
    TFilesMet& FMet;
    TReplacementGroup FGroup;
    std::vector<TWaitingTask> FWaiting;  // by their tags in the group
    int FStatus = Done;
    TBatchCounts FCounts;
    int FAgain = 0;
    bool FStopped = false;
    bool FTold = false;  // the summary, once: by the run, or by a stop that ends the program
};

// Why a FILE of --in-place or --auto is refused before its run, if it is, and the status.
struct TEarlyRefusal {
    std::string Text;
    int Status = Refused;
};

std::optional<TEarlyRefusal> RefusalBeforeTheRun(const TConversionTask& task,
                                                 const TRunInputs& inputs) {
    if (task.Input.Standard) {
        return TEarlyRefusal{task.OutputTo == TOutputTo::ReplacedInput
                                 ? _("standard input cannot be converted in place")
                                 : _("standard input has no name to derive an output name from")};
    }
    if (task.OutputTo == TOutputTo::NewNamedFile) {
        if (const std::optional<TRefusal> refusal = CheckInputName(task.Input.Name)) {
            return TEarlyRefusal{RefusalMessage(*refusal, task.Input.Name), StatusOf(*refusal)};
        }
        if (inputs.Holds(task.Output.Name)) {
            return TEarlyRefusal{Format(_("%s is also an input of this run; it is left as it was"),
                                        ShownName(task.Output.Name, STDERR_FILENO).c_str())};
        }
    }
    return std::nullopt;
}

}  // namespace

// One FILE of --auto or --in-place, made ready and converted (on any thread): the file its name
// leads to, how it ended before a run where it did, and the run's end with the new file that
// waits, in a group of its own, to join the batch's.
struct TPrepared {
    TConversionTask Task = {};
    std::optional<std::pair<dev_t, ino_t>> File = {};
    bool MetEarlier = false;  // an earlier name leads to the file: nothing was done or said
    std::optional<int> EarlyStatus = {};
    bool Skipped = false;
    TConverted Converted = {};
    std::unique_ptr<TReplacementGroup> Waiting = {};
};

// --auto and --in-place: every FILE in turn, past the ones that fail, until a stop. Spread over
// threads (-j), each file is converted on one, and this thread takes them in their order:
// their messages, their counts and the group they join are those of one thread's run.
int ConvertEach(const TCommandLine& command) {
    const bool inPlace = command.Action == TAction::InPlace;
    TFilesMet met;
    TBatch batch(command, met);
    // A stop that the run does not end in time (a file whose open or look no signal ends, on this
    // thread or a worker's) ends the program with the summary of what was done, the files of the
    // group that waits left as they were.
    const TStopEnding ending([&] { return batch.EndAtTheStop(); });
    TRunInputs inputs;
    if (!inPlace) {
        for (const TFileArgument& file : command.Files) {
            if (!file.Standard) {
                inputs.Add(file.Name);
            }
        }
    }
    std::optional<TRules> rules;
    if (command.Rules) {
        rules.emplace(command, command.Files);
    }
    // A question about an existing output is asked on the terminal, one at a time.
    const bool mayAsk = !inPlace && !command.AssumeYes && ::isatty(STDIN_FILENO) == 1 &&
                        ::isatty(STDERR_FILENO) == 1;
    const int jobs = mayAsk ? 1 : JobsOf(command);
    const bool beside = jobs > 1 && command.Files.size() > 1;
    const auto sweep = std::make_shared<TFolderSweep>();
    const auto convert = [&](TConversionTask& task) {
        auto waiting = std::make_unique<TReplacementGroup>();
        waiting->ShareSweep(sweep);
        TConverted converted = RunOne(command, task, {waiting.get(), 0});
        return std::make_pair(std::move(converted), std::move(waiting));
    };
    const auto prepare = [&](std::size_t index) {
        TPrepared prepared;
        const TFileArgument& file = command.Files[index];
        // A file given under several names is converted once, under the first: a later name
        // is neither converted nor told, under any -j.
        if (!file.Standard) {
            prepared.File = TRunInputs::FileNamed(file.Name);
            if (prepared.File && met.MetEarlier(*prepared.File, index)) {
                prepared.MetEarlier = true;
                return prepared;
            }
        }
        TConversionTask& task = prepared.Task;
        task.Input = file;
        task.Prefix = Shown(file, STDERR_FILENO);
        task.Target = CommandTarget(command);
        task.Beside = beside;
        if (rules) {
            const TRuledTarget ruled = rules->TargetOf(index);
            if (ruled.Problem) {
                Tell(task.Prefix, *ruled.Problem);
                prepared.EarlyStatus = FileError;
                return prepared;
            }
            if (ruled.LeaveAlone) {
                prepared.Skipped = true;  // git takes it as binary: no refusal
                return prepared;
            }
            task.Target = ruled.Target;
        }
        task.OutputTo = inPlace ? TOutputTo::ReplacedInput : TOutputTo::NewNamedFile;
        if (!inPlace && !file.Standard) {
            task.Output = {DeriveOutputName(file.Name), false};
        }
        if (const std::optional<TEarlyRefusal> refusal = RefusalBeforeTheRun(task, inputs)) {
            Tell(task.Prefix, refusal->Text);
            prepared.EarlyStatus = refusal->Status;
            return prepared;
        }
        std::tie(prepared.Converted, prepared.Waiting) = convert(task);
        return prepared;
    };
    bool oneByOne = !RunsAhead(command.Files.size(), jobs);
    const auto take = [&](std::size_t index, TPrepared& prepared,
                          const TOutputCapture::TRecord& record) {
        // What a file's take tells and counts is told and counted whole, where a stop ends the
        // program meanwhile; never across a wait for the disk or a conversion.
        TStopHold step;
        TConverted& converted = prepared.Converted;
        // Short of descriptors or room while files converted ahead hold them: from this file
        // on, one at a time, as a run of one job would have it.
        if (!oneByOne && converted.Failure && ShortOfRoom(*converted.Failure)) {
            oneByOne = true;
            return TNext::OneByOne;
        }
        // An earlier name leads to the file (met on another thread after this one was): what was
        // done under this one goes unsaid and undone.
        if (prepared.MetEarlier || (prepared.File && !met.IsFirst(*prepared.File, index))) {
            batch.CountAgain();
            return TNext::Go;
        }
        record.Replay();
        TConversionTask& task = prepared.Task;
        if (prepared.Skipped) {
            batch.CountSkipped();
            return TNext::Go;
        }
        if (prepared.EarlyStatus) {
            batch.Count(std::move(task), {*prepared.EarlyStatus}, index);
            return TNext::Go;
        }
        if (converted.Failure && ShortOfRoom(*converted.Failure) && batch.HoldsFiles()) {
            // The waiting group holds descriptors and room: it takes its places and gives them
            // back, and this file is tried again, with smaller groups from now on.
            step.Release();
            batch.CommitSmaller();
            if (!batch.Stopped()) {
                std::tie(converted, prepared.Waiting) = convert(task);
            }
            step.Take();
        }
        if (converted.WaitsForItsGroup) {
            batch.Adopt(*prepared.Waiting);
        }
        if (converted.Failure) {
            TellFailure(task, *converted.Failure);
        }
        batch.Count(std::move(task), converted, index);
        step.Release();
        batch.CommitIfFull();
        return batch.Stopped() ? TNext::Stop : TNext::Go;
    };
    // Each converted file waiting for its turn holds descriptors, as one in a group does. A
    // worker blocked where no signal reaches it is waited for until the stop ends the program.
    if (RunInOrder<TPrepared>(command.Files.size(), jobs, prepare, take,
                              TReplacementGroup::MostFiles, [] { return StopSignal() != 0; })) {
        batch.NoteStop();
    }
    return batch.Finish();
}

}  // namespace kalvento::cli
