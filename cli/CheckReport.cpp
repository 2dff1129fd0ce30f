/*
 * Turns a file's line-break counts into a --check verdict and, under -v, into FILE:LINE: messages.
 * CheckAgainst picks the line break the file should have, either its own most frequent one or the
 * given one, and asks ConversionWouldChange whether a conversion would alter the bytes.
 * ReportPlaces takes that verdict together with the same counts and names each place that differs,
 * so it must be given the verdict that CheckAgainst made from those counts. The three small
 * helpers spell a style three ways: as the break expected, as the break found, and as the rule
 * files write it.
 */
#include "cli/CheckReport.h"

#include <unistd.h>

#include <iostream>

#include "cli/Commands.h"
#include "cli/Messages.h"
#include "cli/OutputCapture.h"

namespace kalvento::cli {

namespace {

// The expected break, named by its bytes and never translated; a value that no case matches falls
// through to CR LF.
const char* BreakName(TLineBreakStyle style) {
    switch (style) {
        case TLineBreakStyle::MsDos:
            return "CR LF";
        case TLineBreakStyle::Unix:
            return "LF";
        case TLineBreakStyle::Macintosh:
            return "CR";
    }
    return "CR LF";
}

// The break found where another is expected: LF and CR are called lone, since CR LF pairs are
// counted and named apart, and only those two words are translated.
const char* FoundName(TLineBreakStyle style) {
    switch (style) {
        case TLineBreakStyle::MsDos:
            return "CR LF";
        case TLineBreakStyle::Unix:
            return _("lone LF");
        case TLineBreakStyle::Macintosh:
            return _("lone CR");
    }
    return "CR LF";
}

// The value as eol= in .gitattributes and end_of_line in .editorconfig spell it; every style but
// MsDos and Unix gives cr.
const char* AttributeValue(TLineBreakStyle style) {
    return style == TLineBreakStyle::MsDos ? "crlf" : style == TLineBreakStyle::Unix ? "lf" : "cr";
}

}  // namespace

TCheckVerdict CheckAgainst(const TLineBreakCounts& counts, const TFileTarget& target) {
    TCheckVerdict verdict;
    // A byte-order mark is weighed only for UTF-8 text of at least one line, so a file of zero
    // lines never counts as lacking one.
    verdict.Ends = {.FinalLineBreak = target.FinalLineBreak,
                    .Mark = target.Mark,
                    .MarkAllowed = counts.Encoding == TCharacterSet::Utf8 && counts.Lines > 0};
    // With OwnStyle the target is the file's own most frequent break, which can be none; otherwise
    // the given style always is.
    verdict.Style = target.OwnStyle ? MostFrequentLineBreak(counts) : std::optional(target.Style);
    if (!verdict.Style) {
        // Nothing to choose by: the text stays as it is, but for a Ctrl+Z that ends it early
        // and a byte-order mark asked for or against.
        TLineBreakCounts asItIs = counts;
        // Folding is set aside too, so over-long lines alone do not make the file change, and the
        // final break is kept whatever the target asks.
        asItIs.Folded = 0;
        verdict.Ends.FinalLineBreak = TFinalLineBreak::Keep;
        verdict.WouldChange = ConversionWouldChange(asItIs, TLineBreakStyle::MsDos, verdict.Ends);
        return verdict;
    }
    verdict.WouldChange = ConversionWouldChange(counts, *verdict.Style, verdict.Ends);
    return verdict;
}

void ReportPlaces(const TFileArgument& file, const TLineBreakCounts& counts,
                  const TRuledTarget& ruled, const TCheckVerdict& verdict, bool columns) {
    // The name as shown on standard error, the stream the report goes to.
    const std::string name = Shown(file, STDERR_FILENO);
    // Every message about this file is gathered here and written in one piece at the end, so that
    // the lines stay together.
    std::string report;
    // line gives FILE:LINE: what, the form compiler messages take; note gives FILE: what, for the
    // file as a whole.
    const auto line = [&](std::int64_t number, const std::string& what) {
        report += name + ":" + std::to_string(number) + ": " + what + "\n";
    };
    const auto note = [&](const std::string& what) { report += name + ": " + what + "\n"; };
    // A disagreement between the two rule files is told first, whatever the verdict.
    if (ruled.Conflict) {
        note(Format(_("eol=%s in .gitattributes, end_of_line = %s in .editorconfig"),
                    AttributeValue(ruled.Conflict->Attribute),
                    AttributeValue(ruled.Conflict->EndOfLine)));
    }
    // Breaks, widths and the final break are judged only against a chosen style; a file without
    // one has no wrong break to name.
    if (verdict.Style) {
        const struct {
            TLineBreakStyle Style;
            std::int64_t Count;
            const std::vector<std::int64_t>& Lines;
        } kinds[] = {{TLineBreakStyle::MsDos, counts.CrLf, counts.Places.CrLf},
                     {TLineBreakStyle::Unix, counts.Lf, counts.Places.Lf},
                     {TLineBreakStyle::Macintosh, counts.Cr, counts.Places.Cr}};
        for (const auto& kind : kinds) {
            // The expected kind, and any kind the file does not hold, are skipped.
            if (kind.Style == *verdict.Style || kind.Count == 0) {
                continue;
            }
            const std::string what = Format(_("%s where %s is expected"), FoundName(kind.Style),
                                            BreakName(*verdict.Style));
            // Lines holds only the recorded places, at most PlacesReported; the rest are counted.
            // For example, 8 lone LF with 5 recorded give five FILE:LINE: lines and then "3 more
            // lines with a lone LF where CR LF is expected".
            for (const std::int64_t number : kind.Lines) {
                line(number, what);
            }
            if (const auto more = kind.Count - static_cast<std::int64_t>(kind.Lines.size());
                more > 0) {
                note(Format(::ngettext("%lld more line with a %s", "%lld more lines with a %s",
                                       static_cast<unsigned long>(more)),
                            static_cast<long long>(more), what.c_str()));
            }
        }
        const char* unit = columns ? _("columns") : _("bytes");
        // OverWidth holds only the recorded over-long lines with their lengths, while Folded
        // counts them all; the difference is told as more lines.
        for (const auto& [number, length] : counts.Places.OverWidth) {
            line(number, Format(_("line of %lld %s is longer than %d"),
                                static_cast<long long>(length), unit, ruled.Target.Width));
        }
        if (const auto more =
                counts.Folded - static_cast<std::int64_t>(counts.Places.OverWidth.size());
            more > 0) {
            note(
                Format(::ngettext("%lld more line longer than %d", "%lld more lines longer than %d",
                                  static_cast<unsigned long>(more)),
                       static_cast<long long>(more), ruled.Target.Width));
        }
        // A missing final break is named only where the target adds one and the last line really
        // lacks it.
        if (verdict.Ends.FinalLineBreak == TFinalLineBreak::Add && LastLineLacksLineBreak(counts)) {
            note(_("no line break at the end"));
        }
        // Removal is named only where the file has a line break at all and its last line ends with
        // one.
        if (verdict.Ends.FinalLineBreak == TFinalLineBreak::Remove &&
            !LastLineLacksLineBreak(counts) && counts.CrLf + counts.Lf + counts.Cr > 0) {
            note(_("a line break at the end, which insert_final_newline = false takes away"));
        }
    }
    // Told even when no style was chosen, since a Ctrl+Z alone can make such a file change.
    if (counts.EndMarkAt) {
        line(counts.EndMarkLine, Format(_("Ctrl+Z (0x1A) at byte %lld ends the text"),
                                        static_cast<long long>(*counts.EndMarkAt)));
    }
    // Add is named only where a mark is allowed (UTF-8 with a line), whereas Remove is named
    // wherever the file starts with a mark.
    if (verdict.Ends.Mark == TByteOrderMark::Add && verdict.Ends.MarkAllowed &&
        !counts.StartsWithUtf8Mark) {
        note(_("no UTF-8 byte-order mark, which charset = utf-8-bom asks for"));
    }
    if (verdict.Ends.Mark == TByteOrderMark::Remove && counts.StartsWithUtf8Mark) {
        note(_("a UTF-8 byte-order mark, which charset = utf-8 takes away"));
    }
    // max_line_length is a limit of its own, apart from the fold width; its lines and its total
    // come from OverLimit and OverLimitCount.
    if (ruled.MaxLineLength) {
        for (const auto& [number, length] : counts.Places.OverLimit) {
            line(number, Format(_("line of %lld %s is longer than max_line_length = %d"),
                                static_cast<long long>(length), columns ? _("columns") : _("bytes"),
                                *ruled.MaxLineLength));
        }
        if (const auto more = counts.Places.OverLimitCount -
                              static_cast<std::int64_t>(counts.Places.OverLimit.size());
            more > 0) {
            note(Format(::ngettext("%lld more line longer than max_line_length = %d",
                                   "%lld more lines longer than max_line_length = %d",
                                   static_cast<unsigned long>(more)),
                        static_cast<long long>(more), *ruled.MaxLineLength));
        }
    }
    // One write and one flush for the whole report of this file.
    Errors() << report << std::flush;
}

}  // namespace kalvento::cli
