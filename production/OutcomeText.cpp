/*
 * Turns the outcome of a profile load, a radio write, a report check or a batch into text, in
 * English or the other language as the english flag says. Nothing is kept between calls: a code
 * picks a template through text(), and fillText() puts the paths, values and numbers in. The
 * functions build on each other, so batchResultText draws on the profile, mismatch and write
 * texts, and reportResultText falls back on batchResultText for all but a failed verify.
 */
#include "production/OutcomeText.h"

#include <cstddef>

#include "core/Texts.h"

namespace srdo {

namespace {

// The port's loss as the link told it; a port closed otherwise is named from the outcome.
WriteResult::Said lostSaid(const WriteResult& r) {
    // The stored loss wins because it already carries its own message and argument; the label
    // below is built only without one.
    if (r.lost) return *r.lost;
    // The read-back comes after the write, so its reading, when there is one, tells the later port
    // and device.
    const RadioReading& at = r.readBack ? r.readBack->reading : r.write.reading;
    return {Msg::PortLost, portLabel(at.portNumber, at.device)};
}

// The states a report line may give, as it writes them.
std::string statesText() {
    std::string out;
    for (RecordState s :
         {RecordState::Reserved, RecordState::Ok, RecordState::Failed, RecordState::VerifyFailed}) {
        if (!out.empty()) out += ", ";
        out += stateWord(s);
    }
    return out;
}

// What is wrong with a line of the report.
std::string lineProblemText(const ReportProblem& p, bool english) {
    switch (p.code) {
        case ReportProblemCode::TooLong:
            return fillText(text(Txt::ReportTooLong, english),
                            {std::to_string(ReportReader::kMaxLine)});
        case ReportProblemCode::OpenQuote:
            return std::string(text(Txt::ReportOpenQuote, english));
        case ReportProblemCode::StrayQuote:
            return std::string(text(Txt::ReportStrayQuote, english));
        case ReportProblemCode::LineBreak:
            return std::string(text(Txt::ReportLineBreak, english));
        case ReportProblemCode::FieldCount:
            // Both the limit here and the header in reportProblemText come from
            // batchReportColumns(), so a changed column set changes the messages with it.
            return fillText(
                text(Txt::ReportFieldCount, english),
                {std::to_string(p.fieldCount), std::to_string(batchReportColumns().size())});
        case ReportProblemCode::BadState:
            return fillText(text(Txt::ReportBadState, english), {p.found, statesText()});
        case ReportProblemCode::BadId:
            return fillText(text(Txt::ReportBadId, english), {p.found});
        case ReportProblemCode::NoId:
            return fillText(text(Txt::ReportNoId, english), {p.found});
        // Codes for the file as a whole return in reportProblemText before this function is
        // called, so they need no text here.
        default:
            return {};
    }
}

// The texts of a write's problems, joined.
std::string problemText(const WriteResult& r, bool english) {
    std::string out;
    for (const auto& s : writeMessages(r, english)) {
        if (!out.empty()) out += "; ";
        out += messageText(s.id, english, s.arg);
    }
    return out;
}

}  // namespace

std::string profileErrorText(const ProfileError& e, bool english) {
    return messageText(Msg::ProfileProblem, english, profileErrorArg(e, english));
}

// Joins file, field and reason with ": ". A channel of 9 in a.json arrives with field "channel",
// detail "9" and expected "1..8": where becomes "a.json: channel" and the filled BadValue text
// follows it. An error about the whole file has an empty field, and that part is left out.
std::string profileErrorArg(const ProfileError& e, bool english) {
    std::string what;
    switch (e.problem) {
        case ProfileProblem::CannotRead:
            what = fillText(text(Txt::FileCannotRead, english), {e.detail});
            break;
        case ProfileProblem::CannotWrite:
            what = fillText(text(Txt::FileCannotWrite, english), {e.detail});
            break;
        case ProfileProblem::NotJson:
            what = fillText(text(Txt::ProfileNotJson, english), {e.detail});
            break;
        case ProfileProblem::NotObject:
            what = text(Txt::ProfileNotObject, english);
            break;
        case ProfileProblem::UnknownKey:
            // The unknown key is already named through e.field in the prefix, so the text takes no
            // argument; the missing, nested and duplicate cases work the same way.
            what = text(Txt::ProfileUnknownKey, english);
            break;
        case ProfileProblem::Missing:
            what = text(Txt::ProfileMissing, english);
            break;
        case ProfileProblem::BadValue:
            what = fillText(text(Txt::ProfileBadValue, english), {e.detail, e.expected});
            break;
        case ProfileProblem::Version:
            what = fillText(text(Txt::ProfileVersion, english), {e.detail, e.expected});
            break;
        case ProfileProblem::OtherModel:
            // The arguments stand the other way round than for BadValue and Version: checkModel
            // puts the profile's model in expected and the radio's in detail, and the template
            // takes the profile's first.
            what = fillText(text(Txt::ProfileOtherModel, english), {e.expected, e.detail});
            break;
        case ProfileProblem::Nested:
            what = text(Txt::ProfileNested, english);
            break;
        case ProfileProblem::Duplicate:
            what = text(Txt::ProfileDuplicate, english);
            break;
        case ProfileProblem::TooLarge:
            // Only the limit is filled in, as parseProfile leaves detail empty for this problem.
            what = fillText(text(Txt::ProfileTooLarge, english), {e.expected});
            break;
    }
    std::string where = e.file;
    if (!e.field.empty()) where += ": " + e.field;
    return where + ": " + what;
}

std::string fieldName(WriteField f, bool english) {
    switch (f) {
        case WriteField::Channel:
            return std::string(text(Txt::FieldChannel, english));
        case WriteField::Id:
            return std::string(text(Txt::FieldId, english));
        case WriteField::AirRate:
            return std::string(text(Txt::FieldAirRate, english));
        case WriteField::Serial:
            // Serial leaves the switch for the return below, which also gives every path through
            // the function a value.
            break;
    }
    return std::string(text(Txt::FieldSerial, english));
}

std::string mismatchText(const std::vector<FieldMismatch>& m, bool english) {
    std::string out;
    for (const FieldMismatch& f : m) {
        if (!out.empty()) out += "; ";
        out += fillText(text(Txt::VerifyField, english),
                        {fieldName(f.field, english), f.written, f.read});
    }
    return out;
}

// Works in two stages: a failed write is reported alone, and the read-back is looked at only after
// a good write. The result holds message ids with their arguments, not finished text; problemText
// turns them into words. The language matters here only for the mismatch argument, which is built
// as text already.
std::vector<WriteResult::Said> writeMessages(const WriteResult& r, bool english) {
    std::vector<WriteResult::Said> said;
    if (!r.write.ok()) {
        // A message set by the write comes before the failure kind, so a lost port is described by
        // lostSaid only when there is none.
        if (r.write.message)
            said.push_back({*r.write.message, {}});
        else if (r.write.failure == RadioFailure::PortLost)
            said.push_back(lostSaid(r));
        return said;
    }
    if (!r.readBack) return said;
    const RadioOutcome& back = *r.readBack;
    // This does not end the function: a radio found at another place whose values also differ
    // gives two messages, the place first.
    if (r.foundElsewhere && back.ok()) {
        const RadioReading& at = back.reading;
        said.push_back({Msg::RadioFoundAt, portLabel(at.portNumber, at.device) + " " +
                                               SerialText(at.serialBaud, at.serialParity)});
    }
    if (back.ok()) {
        if (!r.mismatches.empty())
            said.push_back({Msg::VerifyFailed, mismatchText(r.mismatches, english)});
    } else if (back.failure == RadioFailure::NoAnswer) {
        // No answer is tested before back.message, so this message is given even when the
        // read-back carries one of its own.
        said.push_back({Msg::RadioNotFound, {}});
    } else if (back.message) {
        said.push_back({*back.message, {}});
    } else if (back.failure == RadioFailure::PortLost) {
        said.push_back(lostSaid(r));
    }
    return said;
}

// Problems of the whole file return from the switch with the path in their text. The remaining
// codes leave through default and are worded by lineProblemText, then wrapped with path and line
// number.
std::string reportProblemText(const ReportProblem& p, bool english) {
    auto said = [&](Txt t) { return p.path + ": " + fillText(text(t, english), {p.found}); };
    switch (p.code) {
        case ReportProblemCode::None:
            return {};
        case ReportProblemCode::NotPlainFile:
            return fillText(text(Txt::ReportNotPlainFile, english), {p.path});
        case ReportProblemCode::InUseBy:
            return fillText(text(Txt::ReportInUseBy, english),
                            {p.path, std::to_string(p.holderPid), p.found});
        case ReportProblemCode::InUse:
            return fillText(text(Txt::ReportInUse, english), {p.path});
        case ReportProblemCode::CannotLock:
            return fillText(text(Txt::ReportCannotLock, english), {p.path, p.found});
        case ReportProblemCode::CannotRead:
            return said(Txt::FileCannotRead);
        case ReportProblemCode::CannotWrite:
            return said(Txt::FileCannotWrite);
        case ReportProblemCode::NotHeader:
            return fillText(text(Txt::ReportNotHeader, english),
                            {p.path, csvLine(batchReportColumns())});
        default:
            break;
    }
    const std::string what = lineProblemText(p, english);
    // For an unended line the reason becomes the argument of the ReportUnended text, so the two
    // are told together.
    const std::string why = p.unended ? fillText(text(Txt::ReportUnended, english), {what}) : what;
    return fillText(text(Txt::ReportLine, english), {p.path, std::to_string(p.line), why});
}

std::string batchProblemText(const BatchProblem& p, bool english) {
    // Tested first, so p.report is not consulted once the IDs have run out.
    if (p.noIdsLeft) return fillText(text(Txt::BatchNoIdsLeft, english), {idText(kLastId)});
    return reportProblemText(p.report, english);
}

std::string_view batchStateText(BatchPortState s, bool english) {
    switch (s) {
        case BatchPortState::Opening:
            return text(Txt::BatchPortOpening, english);
        case BatchPortState::Waiting:
            return text(Txt::BatchPortWaiting, english);
        case BatchPortState::Programming:
            return text(Txt::BatchPortProgramming, english);
        case BatchPortState::Leaving:
            return text(Txt::BatchPortLeaving, english);
        case BatchPortState::Stopped:
            break;
    }
    // Reached by Stopped, whose case only breaks. The caller gets a view, not a copy, so the texts
    // behind text() must outlive its use.
    return text(Txt::BatchPortStopped, english);
}

std::string nextIdText(long id, bool english) {
    // The comparison is strict: kLastId itself is still shown as an ID, and only kLastId + 1 or
    // more gives the "none left" text.
    return id > kLastId ? std::string(text(Txt::BatchNoneLeft, english)) : idText(id);
}

std::string batchResultText(const BatchOutcome& o, bool english) {
    // A refused profile comes first, so o.written is not used for it. A failed verify is then
    // worded from the mismatches directly and does not pass through writeMessages.
    if (o.refused) return profileErrorText(*o.refused, english);
    if (o.ok()) return std::string(text(Txt::ResultOk, english));
    if (o.verifyFailed())
        return fillText(text(Txt::ResultVerifyFailed, english),
                        {mismatchText(o.written.mismatches, english)});
    return problemText(o.written, english);
}

std::string reportResultText(const BatchOutcome& o) {
    // Passing true fixes English. Only a failed verify is built separately, because the report
    // lists bare field keys without the written and read values that mismatchText adds.
    if (!o.verifyFailed()) return batchResultText(o, true);
    // The report names the fields by their keys.
    std::string fields;
    for (const FieldMismatch& m : o.written.mismatches) {
        if (!fields.empty()) fields += ", ";
        fields += fieldKey(m.field);
    }
    return fillText(text(Txt::ResultVerifyFailed, true), {fields});
}

}  // namespace srdo
